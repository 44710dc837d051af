// Sets the viewport from the picture's scale in the framebuffer (scale.hpp).
#include "viewport.hpp"

#include "scale.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cmath>

// On a scaled display (Wayland, Retina, X11 with Xft.dpi, Windows' display
// scaling, a browser's device pixels) a screen unit is more than one
// framebuffer pixel, and the framebuffer may gain its pixels only after the
// context was first made current, when GL's initial viewport would cover just
// a corner of it. A minimised window reports zero sizes: those are skipped.
void keepViewport(GLFWwindow *window, int framebufferWidth, int framebufferHeight)
{
    if (framebufferWidth <= 0 || framebufferHeight <= 0)
        return;
    const PictureScale scale = pictureScale(window, framebufferWidth, framebufferHeight);
    const double width = std::min(std::round(windowWidth * scale.x), static_cast<double>(INT_MAX));
    const double height = std::min(std::round(windowHeight * scale.y), static_cast<double>(INT_MAX));
    // Written so that a NaN scale, too, leaves the viewport as it is.
    const bool drawable = width >= 1.0 && height >= 1.0;
    if (!drawable)
        return;
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}
