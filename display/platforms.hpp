// The choice among the window systems of a desktop GLFW that has more than
// one (GLFW 3.4 and later: Wayland and X11), and their reasons when none starts.
#pragma once

#include "glfw_attempt.hpp"

#include <string>

// Asks GLFW for X11 alone where libwayland's own rules leave no way to a
// compositor (no WAYLAND_SOCKET, no WAYLAND_DISPLAY that is a path, no
// XDG_RUNTIME_DIR) and this GLFW has X11; whether it did. Call before glfwInit.
bool chooseX11WhereWaylandCannotBeReached();

// Where GLFW says only that no platform would start, and it was not asked for
// X11 alone: GLFW's reason followed by each platform's own, asked of each in
// turn. Empty where there is nothing to add to the attempt's own reason.
std::string eachPlatformsReason(const Attempt &failed, bool x11Only);
