// A private sway for one test, the wlroots desktop: headless, drawn in
// software, with a runtime folder of its own, screenshots through grim and
// windows closed through swaymsg, as a user's key binding would.
#pragma once

#include "compositor.hpp"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace testsupport {

// How sway places a new window: in a tile that fills the output, as it does by
// default, or floating at the size the window asks for, in the middle.
enum class SwayLayout : std::uint8_t { tiled, floating };

// Whether sway, swaymsg and grim are installed (and xhost, for XWayland); the
// reason when not.
std::string whyNoSway(bool xwayland);

// Starts sway headless with the pixman renderer at the given output scale
// (fractional ones too), and waits until its background is on the output. sway
// will not run as root, so a root test runs it as nobody; with xwayland, its
// XWayland is told to let the test's own user in, as it admits only sway's.
Compositor startSway(double scale, SwayLayout layout, bool xwayland);

// Takes a screenshot of a wlroots compositor's output (sway's, cage's) through
// grim, in output pixels; empty when none came.
Image grimScreenshot(const Compositor &compositor);

// Asks sway to close the windows of the process, as a user's kill binding
// does; whether sway took the command.
bool swayClose(const Compositor &sway, pid_t pid);

} // namespace testsupport
