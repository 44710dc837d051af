// The browser's scale: the canvas is 480 by 320, and its framebuffer has as
// many pixels per screen unit as it has pixels per canvas unit.
#include "scale.hpp"

#include <GLFW/glfw3.h>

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
