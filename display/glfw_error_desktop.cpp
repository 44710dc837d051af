// GLFW's last error on the desktop, through glfwGetError (GLFW 3.3 and later).
#include "glfw_error.hpp"

#include <GLFW/glfw3.h>

GlfwError lastGlfwError()
{
    const char *description = nullptr;
    const int code = glfwGetError(&description);
    return {code, description != nullptr ? description : ""};
}
