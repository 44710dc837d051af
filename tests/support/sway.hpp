// A private sway for one test, the wlroots desktop: headless, drawn in
// software, with a runtime folder of its own, screenshots through grim and
// windows closed through swaymsg, as a user's key binding would. sway will
// not run as root, so a root test runs it as nobody; with XWayland, its
// XWayland is told to let the test's own user in, as it admits only sway's.
#pragma once

#include "desktop.hpp"

#include <cstdint>

namespace testsupport {

// How sway places a new window: in a tile that fills the output, as it does by
// default, or floating at the size the window asks for, in the middle.
enum class SwayLayout : std::uint8_t { tiled, floating };

// sway's row of the desktops with that layout, at whole and fractional scales.
Desktop swayDesktop(SwayLayout layout);

} // namespace testsupport
