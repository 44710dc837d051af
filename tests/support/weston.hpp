// A private weston for one test, the reference Wayland compositor: its X11
// backend, whose output is a window on a private Xvfb, drawn by pixman, with
// its XWayland when asked. Screenshots come from weston-screenshooter. weston
// has no close command of its own: its X11 windows close through XWayland's
// window manager, and its Wayland windows only through their own title bar.
#pragma once

#include "desktop.hpp"

namespace testsupport {

// weston's row of the desktops, at whole scales alone.
Desktop westonDesktop();

} // namespace testsupport
