// A private mutter for one test, GNOME's compositor: nested, its output a
// window on a private Xvfb, on a session bus of its own, with a monitor of the
// asked scale. Screenshots are the Xvfb's pixels; windows close through
// Alt+F4, typed into that Xvfb, as a user closes them.
#pragma once

#include "compositor.hpp"

#include <string>

namespace testsupport {

// Whether mutter, D-Bus and dbus-send, xdotool and Xvfb are installed (and Xwayland and
// xrdb, for XWayland); the reason when not.
std::string whyNoMutter(bool xwayland);

// The output's size in screen units; in pixels it is that times the scale.
constexpr int mutterOutputWidth = 800;
constexpr int mutterOutputHeight = 600;

// How many screenshot pixels make one screen unit: the scale, but 1 at a
// fractional scale, where nested mutter draws its output at the scale and then
// fits that into its window, whose size is the output's in screen units.
double mutterShotScale(double scale);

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

// Closes the focused window with Alt+F4, GNOME's close shortcut; whether the
// keys went in.
bool mutterClose(const Compositor &mutter);

} // namespace testsupport
