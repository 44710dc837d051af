// Starts Emscripten's GLFW, which keeps no reason of its own for a failure.
#include "glfw_start.hpp"

#include "report.hpp"

#include <GLFW/glfw3.h>

bool startGlfw()
{
    if (glfwInit() == GLFW_TRUE)
        return true;
    reportNoWindow("");
    return false;
}
