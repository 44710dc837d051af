// Opens the "Orvalen" window through GLFW, sets up its context, and shows the
// triangle in it until the window is closed.
#include "triangle.hpp"

#include "display_lost.hpp"
#include "frame.hpp"
#include "frame_loop.hpp"
#include "glfw_error.hpp"
#include "glfw_start.hpp"
#include "report.hpp"
#include "scale.hpp"
#include "viewport.hpp"

#include <GLFW/glfw3.h>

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
    clearToBlack();

    const bool lost = runFrames(window, Triangle{x1, y1, x2, y2, x3, y3});
    glfwTerminate();
    return lost ? -1 : 0;
}
