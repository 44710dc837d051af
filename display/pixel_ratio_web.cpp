// Keeps the canvas's backing store at the screen's pixel ratio, so that the
// picture is drawn in as many pixels as the screen shows it in: 960 by 640 at
// a ratio of 2, and not 480 by 320 stretched, which blurs every edge.
#include "pixel_ratio_web.hpp"

#include <GLFW/glfw3.h>
#include <emscripten/emscripten.h>

#include <cmath>

namespace {

// Ratios beyond this are left alone: no screen or zoom gives them, and the
// store would outgrow what browsers allow a canvas.
constexpr double largestRatio = 16.0;

} // namespace

// The two pieces of the page's JavaScript, which clang-format would lay out as C++.
// clang-format off

// devicePixelRatio, as the browser has it now.
EM_JS(double, pixelRatio, (), { return window.devicePixelRatio; });

// Gives the canvas that GLFW draws on a store of width by height pixels.
EM_JS(void, resizeStore, (int width, int height), {
    const canvas = Module.canvas;
    if (canvas.width !== width)
        canvas.width = width;
    if (canvas.height !== height)
        canvas.height = height;
});

// clang-format on

void followPixelRatio(int cssWidth, int cssHeight)
{
    const double ratio = pixelRatio();
    // Written so that a NaN ratio, too, leaves the store as it is.
    const bool usable = ratio > 0.0 && ratio <= largestRatio;
    if (!usable)
        return;
    const int width = static_cast<int>(std::lround(cssWidth * ratio));
    const int height = static_cast<int>(std::lround(cssHeight * ratio));
    if (width < 1 || height < 1)
        return;
    resizeStore(width, height);
    // Resizing the store keeps GL's viewport at its old size, and the store
    // may have been resized behind the program's back (newer Emscripten's GLFW
    // puts it back to the CSS size when the ratio changes), so the viewport is
    // set to the whole store at every frame; the page fixes the canvas's CSS
    // size, so the picture fills it all.
    glViewport(0, 0, width, height);
}
