// GLFW's last error on the desktop, through glfwGetError (GLFW 3.3 and later).
#include "glfw_error.hpp"

#include <GLFW/glfw3.h>

const char *glfwErrorDescription()
{
    const char *description = nullptr;
    (void)glfwGetError(&description);
    return description != nullptr ? description : "";
}
