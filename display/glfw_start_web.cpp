// Starts Emscripten's GLFW, which keeps no reason of its own for a failure, and
// asks it for the canvas that the triangle needs: opaque, with no depth or
// stencil buffer. The browser then composites the canvas over the page without
// blending it, which cost headless Chromium about a tenth of its CPU time per
// frame, and keeps no buffers that nothing reads. The page asks for the same
// when it makes the context early (app/web/index.html).
#include "glfw_start.hpp"

#include "report.hpp"

#include <GLFW/glfw3.h>

bool startGlfw()
{
    if (glfwInit() != GLFW_TRUE) {
        reportNoWindow("");
        return false;
    }
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    return true;
}
