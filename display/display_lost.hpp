// Whether the window closed because its display went away rather than at the
// user's request.
#pragma once

// Returns whether the display was lost, after writing the line that says so.
// GLFW's Wayland builds raise every window's close flag when the connection to
// the compositor breaks, as if the user had closed them, and report nothing
// else; an X display that goes away ends the program in Xlib instead. Must be
// asked before glfwTerminate, which closes the connection it asks about.
bool reportIfDisplayLost();
