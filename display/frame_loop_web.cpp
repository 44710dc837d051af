// The browser's render loop: a page's script must not block, so the browser
// calls one frame at a time, paced by its own display refresh. The loop also
// keeps the picture through a lost WebGL context (a GPU process that crashed,
// a driver reset, a device that slept), which the browser restores only when
// the page asks it to.
#include "frame_loop.hpp"

#include "exit_status.hpp"
#include "immediate_gl_web.hpp"
#include "pixel_ratio_web.hpp"
#include "viewport.hpp"

#include <GLFW/glfw3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>

namespace {

// What each frame needs; it lives as long as the page.
struct Loop {
    GLFWwindow *window = nullptr;
    Triangle triangle{};
    // The canvas's WebGL context, the same for the page's life: a restore
    // brings the same context back.
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context{};
};

// The canvas that GLFW draws on, as the page names it.
constexpr const char *canvasTarget = "#canvas";

// Draws one frame, or ends the program once the window's close flag is raised,
// as the desktop's loop would end it. While the context is lost nothing is
// drawn: every call would fail, and the canvas keeps what the browser shows.
// cppcheck-suppress constParameterCallback ; the type is Emscripten's callback's
void oneFrame(void *state)
{
    const Loop *loop = static_cast<const Loop *>(state);
    if (glfwWindowShouldClose(loop->window) != GLFW_FALSE) {
        emscripten_cancel_main_loop();
        glfwTerminate();
        std::exit(statusShownAndClosed);
    }
    if (emscripten_is_webgl_context_lost(loop->context) == EM_FALSE) {
        // Resizing the store keeps GL's viewport at its old size, and the
        // store may have been resized behind the program's back (newer
        // Emscripten's GLFW puts it back to the CSS size when the ratio
        // changes, and tells no callback), so the viewport follows the
        // drawing buffer at every frame.
        const DrawingBuffer buffer = followDevicePixels(loop->context);
        keepViewport(loop->window, buffer.width, buffer.height);
        drawFrame(loop->triangle);
        glfwSwapBuffers(loop->window);
    }
    glfwPollEvents();
}

// Asks the browser to restore the lost context later: returning true prevents
// the event's default, which is to give the context up for good.
EM_BOOL keepLostContext(int /*eventType*/, const void * /*reserved*/, void * /*userData*/) { return EM_TRUE; }

// Makes again what a restored context has lost: the layer's program and buffer
// and the opaque black clear colour that drawTriange set once. The viewport
// and the canvas's store are set at every frame.
EM_BOOL remakeRestoredContext(int /*eventType*/, const void * /*reserved*/, void * /*userData*/)
{
    startImmediateGl();
    clearToBlack();
    return EM_TRUE;
}

} // namespace

bool runFrames(GLFWwindow *window, Triangle triangle)
{
    startImmediateGl();
    watchDevicePixels();
    (void)emscripten_set_webglcontextlost_callback(canvasTarget, nullptr, EM_FALSE, keepLostContext);
    (void)emscripten_set_webglcontextrestored_callback(canvasTarget, nullptr, EM_FALSE,
                                                       remakeRestoredContext);
    // Emscripten unwinds the caller's stack to hand control back to the browser,
    // so the loop's state must not live on it; it is never freed, as the loop
    // runs for the page's whole life.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    auto *loop = new Loop{};
    loop->window = window;
    loop->triangle = triangle;
    loop->context = emscripten_webgl_get_current_context();
    // The first frame is drawn at once: the browser shows it with its next
    // frame, one frame sooner than if it waited for the loop's first call.
    oneFrame(loop);
    // 0: the browser's own frame rate (requestAnimationFrame); 1: do not
    // return. That flag is an int up to Emscripten 3.1 and a bool after it,
    // and 1 is right for both.
    // NOLINTNEXTLINE(readability-implicit-bool-conversion,modernize-use-bool-literals)
    emscripten_set_main_loop_arg(oneFrame, loop, 0, 1);
    return false; // not reached: the call above does not return
}
