// Whether the window closed because its display went away rather than at the
// user's request.
#pragma once

#include <string>

// Why the display was lost, or empty when it was not. GLFW's Wayland builds
// raise every window's close flag when the connection to the compositor
// breaks, as if the user had closed them, and report nothing else; an X
// display that goes away ends the program in Xlib instead.
std::string whyDisplayLost();
