// Why GLFW could not set up the window, in its own words where it has them.
#pragma once

// GLFW's last error: its code, 0 for none, and its description, empty for none.
struct GlfwError {
    int code;
    const char *description;
};

// Has GLFW keep its errors for lastGlfwError where it cannot keep them itself
// (before 3.3, which has no glfwGetError). On the desktop; call before glfwInit.
void keepGlfwErrors();

// GLFW's last error, which reading clears. Must be read before glfwTerminate,
// which discards it.
GlfwError lastGlfwError();
