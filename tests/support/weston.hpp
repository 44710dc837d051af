// A private weston for one test, the reference Wayland compositor: its X11
// backend, whose output is a window on a private Xvfb, drawn by pixman, with
// its XWayland when asked. Screenshots come from weston-screenshooter. weston
// has no close command of its own: its X11 windows close through XWayland's
// window manager, and its Wayland windows only through their own title bar.
#pragma once

#include "compositor.hpp"

#include <string>

namespace testsupport {

// Whether weston, its screenshooter and Xvfb are installed (and Xwayland, for
// XWayland); the reason when not.
std::string whyNoWeston(bool xwayland);

// Starts weston at the given whole output scale (weston takes no fractional
// one), and waits for its socket. Its output is a window on a private Xvfb,
// whose pointer and keyboard give it a seat, as every desktop has: GLFW 3.4.0
// crashes on a compositor without one, such as weston's headless backend. With
// xwayland, weston also serves X clients through XWayland, which it starts
// when the first one connects; its display is read from weston's log.
Compositor startWeston(double scale, bool xwayland);

// Takes a screenshot of weston's whole output, in output pixels; empty when none came.
Image westonScreenshot(const Compositor &compositor);

} // namespace testsupport
