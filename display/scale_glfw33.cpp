// The desktop's scale, from GLFW 3.3 on: GLFW's content scale of the window.
// It is the output's scale on Wayland and macOS, where the framebuffer has
// that many pixels per screen unit, and the DPI setting on X11 and Windows,
// where GLFW made the window that much larger.
#include "scale.hpp"

#include <GLFW/glfw3.h>

void askForScaledWindow() { glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE); }

PictureScale pictureScale(GLFWwindow *window, int /*framebufferWidth*/, int /*framebufferHeight*/)
{
    float x = 1.0F;
    float y = 1.0F;
    glfwGetWindowContentScale(window, &x, &y);
    return {x, y};
}
