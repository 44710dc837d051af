// Opens the "Orvalen" window through GLFW, sets up its context, and shows the
// triangle in it until the window is closed.
#include "triangle.hpp"

#include "frame_loop.hpp"
#include "glfw_error.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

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

// Writes the one line that says why no window could be set up, in GLFW's own
// words. It must run before glfwTerminate, which discards the last error. The
// description is kept to one line whatever it holds: line breaks inside it
// become spaces, and trailing white space (Windows' system messages end in a
// line break) is dropped.
void reportNoWindow()
{
    const char *description = glfwErrorDescription();
    std::size_t length = std::strlen(description);
    while (length > 0 && std::isspace(static_cast<unsigned char>(description[length - 1])) != 0)
        --length;
    (void)std::fputs("orvalen: cannot open a window: ", stderr);
    if (length == 0)
        (void)std::fputs("GLFW gave no reason", stderr);
    for (std::size_t i = 0; i < length; ++i)
        (void)std::fputc(description[i] == '\n' || description[i] == '\r' ? ' ' : description[i], stderr);
    (void)std::fputc('\n', stderr);
}

} // namespace

int drawTriange(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (glfwInit() == GLFW_FALSE) {
        reportNoWindow();
        return -1;
    }

    GLFWwindow *window = glfwCreateWindow(windowWidth, windowHeight, "Orvalen", nullptr, nullptr);
    if (window == nullptr) {
        reportNoWindow();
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
