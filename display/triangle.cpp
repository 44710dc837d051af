// Opens the "Orvalen" window through GLFW, sets up its context, and shows the
// triangle in it until the window is closed.
#include "triangle.hpp"

#include "frame_loop.hpp"
#include "glfw_error.hpp"
#include "glfw_start.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace {

constexpr int windowWidth = 480;
constexpr int windowHeight = 320;

// Scales the viewport with the framebuffer so that the picture keeps its first size
// in screen units. On a scaled output (Wayland, Retina) the framebuffer has more
// pixels than the window has screen units, or gains them only after the context was
// first made current, and GL's initial viewport would then cover just a corner of
// it. On an unscaled display the ratio is 1, so the viewport stays 480 by 320, also
// when the window is resized. A minimised window reports zero sizes: skip those.
void keepViewport(GLFWwindow *window, int framebufferWidth, int framebufferHeight)
{
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0 || framebufferWidth <= 0 || framebufferHeight <= 0)
        return;
    const long long scaledWidth = 1LL * windowWidth * framebufferWidth / width;
    const long long scaledHeight = 1LL * windowHeight * framebufferHeight / height;
    glViewport(0, 0, static_cast<GLsizei>(std::min<long long>(scaledWidth, INT_MAX)),
               static_cast<GLsizei>(std::min<long long>(scaledHeight, INT_MAX)));
}

// Writes the one line that says why no window could be set up.
void reportNoWindow(const std::string &reason)
{
    (void)std::fprintf(stderr, "orvalen: cannot open a window: %s\n", reason.c_str());
}

} // namespace

int drawTriange(double x1, double y1, double x2, double y2, double x3, double y3)
{
    const GlfwStart start = startGlfw();
    if (!start.started) {
        reportNoWindow(start.reason);
        return -1;
    }

    GLFWwindow *window = glfwCreateWindow(windowWidth, windowHeight, "Orvalen", nullptr, nullptr);
    if (window == nullptr) {
        // Read before glfwTerminate, which discards GLFW's last error.
        const std::string description = oneLine(lastGlfwError().description);
        reportNoWindow(description.empty() ? "GLFW gave no reason" : description);
        glfwTerminate();
        return -1;
    }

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

    runFrames(window, Triangle{x1, y1, x2, y2, x3, y3});
    glfwTerminate();
    return 0;
}
