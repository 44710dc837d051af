// A private KWin for one test, KDE Plasma's compositor: its windowed backend,
// whose output is a window on a private Xvfb, on a session bus of its own.
// Screenshots are the Xvfb's pixels; windows close through KWin's scripting,
// as its close shortcut would.
#pragma once

#include "compositor.hpp"

#include <string>
#include <sys/types.h>

namespace testsupport {

// Whether KWin, D-Bus, swaybg and Xvfb are installed (and Xwayland, for
// XWayland); the reason when not.
std::string whyNoKwin(bool xwayland);

// Starts KWin at the given output scale (fractional ones too), with its
// XWayland when asked, and a grey background drawn by swaybg, since KWin alone
// shows black; waits until that background is on the output. Where KWin leaves
// X11 programs to scale themselves (KWin 6), it publishes Xft.dpi at the
// scale, as Plasma does.
Compositor startKwin(double scale, bool xwayland);

// The scale that KWin gave its output, from its support information; 0 when
// it did not say.
double kwinOutputScale(const Compositor &kwin);

// Asks KWin to close the windows of the process, through a script; whether
// KWin took it.
bool kwinClose(const Compositor &kwin, pid_t pid);

} // namespace testsupport
