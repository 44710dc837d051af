// Why GLFW could not set up the window, in its own words where it has them.
#pragma once

// The description of GLFW's last error; empty when there is none. Must be read
// before glfwTerminate, which discards it.
const char *glfwErrorDescription();
