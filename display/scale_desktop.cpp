// The desktop's scale. From GLFW 3.3 on, GLFW's content scale of the window:
// the output's scale on Wayland and macOS, where the framebuffer has that many
// pixels per screen unit, and the DPI setting on X11 and Windows, where GLFW
// made the window that much larger. GLFW 3.2 cannot tell the DPI setting, so
// its window is 480 by 320 pixels there, and the scale is what the framebuffer
// has per screen unit of the window.
#include "scale.hpp"

#include <GLFW/glfw3.h>

#ifdef GLFW_SCALE_TO_MONITOR

void askForScaledWindow() { glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE); }

PictureScale pictureScale(GLFWwindow *window, int /*framebufferWidth*/, int /*framebufferHeight*/)
{
    float x = 1.0F;
    float y = 1.0F;
    glfwGetWindowContentScale(window, &x, &y);
    return {x, y};
}

#else

void askForScaledWindow() {}

PictureScale pictureScale(GLFWwindow *window, int framebufferWidth, int framebufferHeight)
{
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0)
        return {1.0, 1.0};
    return {static_cast<double>(framebufferWidth) / width, static_cast<double>(framebufferHeight) / height};
}

#endif
