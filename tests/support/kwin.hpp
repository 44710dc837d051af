// A private KWin for one test, KDE Plasma's compositor: its windowed backend,
// whose output is a window on a private Xvfb, on a session bus of its own,
// with a grey background drawn by swaybg, since KWin alone shows black.
// Screenshots are the Xvfb's pixels; windows close through KWin's scripting,
// as its close shortcut would. Where KWin leaves X11 programs to scale
// themselves (KWin 6), it publishes Xft.dpi at the scale, as Plasma does.
#pragma once

#include "desktop.hpp"

namespace testsupport {

// KWin's row of the desktops.
Desktop kwinDesktop();

} // namespace testsupport
