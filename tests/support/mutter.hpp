// A private mutter for one test, GNOME's compositor: headless, with one
// virtual monitor at the asked scale, on a session bus of its own. Pictures
// are frames of its screen cast; windows close through Alt+F4, typed through
// its remote desktop session, as a user closes them.
#pragma once

#include "compositor.hpp"

#include <string>

namespace testsupport {

// Whether mutter, D-Bus and dbus-send, PipeWire, WirePlumber and GStreamer are
// installed (and Xwayland, xrdb and xrandr, for XWayland), and the session helper
// built; the reason when not.
std::string whyNoMutter(bool xwayland);

// Starts mutter at the given output scale, with its XWayland when asked;
// there it publishes Xft.dpi as 96 times the scale, as a GNOME session does
// for X11 programs. A fractional scale turns on mutter's framebuffer scaling,
// as GNOME's fractional scaling does. Waits until mutter's socket (and XWayland's display)
// is up.
Compositor startMutter(double scale, bool xwayland);

// The scale that mutter gave its output, through its DisplayConfig on the
// session bus; 0 when it does not say, or when it took a fractional scale
// without scaling its framebuffer.
double mutterOutputScale(const Compositor &mutter);

// A frame of mutter's screen cast, in the monitor's pixels; empty when none came.
Image mutterScreenshot(const Compositor &mutter);

// Closes the focused window with Alt+F4, GNOME's close shortcut; whether the
// keys were sent.
bool mutterClose(const Compositor &mutter);

} // namespace testsupport
