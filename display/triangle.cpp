// Opens the "Orvalen" window through GLFW, sets up its context, and shows the
// triangle in it until the window is closed.
#include "triangle.hpp"

#include "display_lost.hpp"
#include "frame_loop.hpp"
#include "glfw_error.hpp"
#include "glfw_start.hpp"
#include "report.hpp"
#include "scale.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int windowWidth = 480;
constexpr int windowHeight = 320;

// Sizes the viewport so that the picture keeps 480 by 320 screen units at the
// window's lower left, also when the window is resized. On a scaled display
// (Wayland, Retina, X11 with Xft.dpi, Windows' display scaling) a screen unit
// is more than one framebuffer pixel, and the framebuffer may gain its pixels
// only after the context was first made current, when GL's initial viewport
// would cover just a corner of it. A minimised window reports zero sizes: skip
// those.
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

} // namespace

int drawTriange(double x1, double y1, double x2, double y2, double x3, double y3)
{
    surviveBrokenConnections();
    if (!startGlfw())
        return -1;

    askForScaledWindow();
    GLFWwindow *window = glfwCreateWindow(windowWidth, windowHeight, "Orvalen", nullptr, nullptr);
    if (window == nullptr) {
        // Read before glfwTerminate, which discards GLFW's last error.
        reportNoWindow(lastGlfwError().description);
        glfwTerminate();
        return -1;
    }

    endOnX11Faults();
    glfwSetFramebufferSizeCallback(window, keepViewport);
    glfwMakeContextCurrent(window);
    // GLFW makes the context current once while it creates the window, which
    // fixes GL's initial viewport then. On a scaled output the framebuffer may
    // grow later within the creation, before the callback is in place, so the
    // viewport is brought up to date once here; afterwards the callback keeps it.
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
    keepViewport(window, framebufferWidth, framebufferHeight);
    // An opaque black: GL's initial clear colour has alpha 0, which compositors
    // that use the window's alpha (Wayland's) show as transparent.
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);

    const WaylandConnection wayland = waylandConnection();
    runFrames(window, Triangle{x1, y1, x2, y2, x3, y3}, wayland);
    const bool lost = reportIfDisplayLost(wayland);
    glfwTerminate();
    return lost ? -1 : 0;
}
