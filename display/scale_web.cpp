// The scale in the browser: the canvas keeps 480 by 320 CSS pixels, the
// program's screen units, and its store follows the device pixels
// (pixel_ratio_web.hpp), so the framebuffer's size alone gives the scale.
// Emscripten's GLFW is not asked for the window's size: its versions differ
// on whether that follows the store.
#include "scale.hpp"

#include "viewport.hpp"

void askForScaledWindow() {}

PictureScale pictureScale(GLFWwindow * /*window*/, int framebufferWidth, int framebufferHeight)
{
    return {static_cast<double>(framebufferWidth) / windowWidth,
            static_cast<double>(framebufferHeight) / windowHeight};
}
