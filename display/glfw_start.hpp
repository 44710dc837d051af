// Starts GLFW, and says in one line why when it cannot.
#pragma once

// Starts GLFW (glfwInit) and returns whether it started; when it did not, it
// has written the one line that says why. On the desktop, what libraries write
// to standard error meanwhile is held back: written out as it was when GLFW
// starts, folded into that line when it does not; and where GLFW 3.4 gives
// only "Failed to detect any supported platform", the line adds each
// platform's own reason. On GLFW 3.4 and later, where libwayland's own rules
// leave no way to a compositor (no WAYLAND_SOCKET, no WAYLAND_DISPLAY that is
// a path, no XDG_RUNTIME_DIR), it asks for X11 alone, so that a good start
// says nothing and a failed one gives X11's reason.
bool startGlfw();
