// A private mutter for one test, GNOME's compositor: headless, with one
// virtual monitor at the asked scale, on a session bus of its own. Pictures
// are frames of its screen cast; windows close through Alt+F4, typed through
// its remote desktop session, as a user closes them. With XWayland it
// publishes Xft.dpi as a GNOME session does for X11 programs, and a
// fractional scale turns on mutter's framebuffer scaling, as GNOME's
// fractional scaling does.
#pragma once

#include "desktop.hpp"

namespace testsupport {

// mutter's row of the desktops.
Desktop mutterDesktop();

} // namespace testsupport
