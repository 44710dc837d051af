// The scale on GLFW 3.2, which has no content scale, so that its window is 480
// by 320 pixels at any DPI setting. The framebuffer then has as many pixels
// per screen unit as it has per unit of the window's size (more than one on a
// Retina screen or a scaled Wayland output).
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
