// GLFW's last error from GLFW 3.3 on, which keeps it itself (glfwGetError).
#include "glfw_error.hpp"

#include <GLFW/glfw3.h>

void keepGlfwErrors() {}

GlfwError lastGlfwError()
{
    const char *description = nullptr;
    const int code = glfwGetError(&description);
    return {code, description != nullptr ? description : ""};
}
