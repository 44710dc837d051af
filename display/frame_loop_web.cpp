// The browser's render loop: a page's script must not block, so the browser
// calls one frame at a time, paced by its own display refresh.
#include "frame_loop.hpp"

#include "pixel_ratio_web.hpp"

#include <GLFW/glfw3.h>
#include <emscripten.h>

#include <cstdlib>

namespace {

// What each frame needs; it lives as long as the page.
struct Loop {
    GLFWwindow *window;
    Triangle triangle;
};

// Draws one frame, or ends the program once the window's close flag is raised,
// as the desktop's loop would end it.
void oneFrame(void *state)
{
    const Loop *loop = static_cast<const Loop *>(state);
    if (glfwWindowShouldClose(loop->window) != GLFW_FALSE) {
        emscripten_cancel_main_loop();
        glfwTerminate();
        std::exit(0);
    }
    int width = 0;
    int height = 0;
    glfwGetWindowSize(loop->window, &width, &height);
    followPixelRatio(width, height);
    drawFrame(loop->triangle);
    glfwSwapBuffers(loop->window);
    glfwPollEvents();
}

} // namespace

void runFrames(GLFWwindow *window, Triangle triangle, DisplayLink /*display*/)
{
    // Emscripten unwinds the caller's stack to hand control back to the browser,
    // so the loop's state must not live on it; it is never freed, as the loop
    // runs for the page's whole life.
    auto *loop = new Loop{window, triangle}; // NOLINT(cppcoreguidelines-owning-memory)
    // The first frame is drawn at once: the browser shows it with its next
    // frame, one frame sooner than if it waited for the loop's first call.
    oneFrame(loop);
    // 0: the browser's own frame rate (requestAnimationFrame); 1: do not return.
    emscripten_set_main_loop_arg(oneFrame, loop, 0, 1);
}
