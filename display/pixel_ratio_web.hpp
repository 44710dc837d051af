// The browser's device pixels: the canvas's backing store has one pixel for
// each device pixel that the screen shows the canvas in, whatever the screen's
// ratio, the browser's zoom or the page's CSS zoom.
#pragma once

#include <emscripten/html5.h>

// Starts noting the canvas's size in device pixels as the engine lays it out,
// where the engine reports it. Called once, before the first frame.
void watchDevicePixels();

// Gives the canvas's backing store the canvas's size in device pixels, and
// returns the size of the drawing buffer that WebGL made for it in context
// (which it may make smaller than asked for), or 0 by 0 when WebGL does not
// say. Called at every frame, it follows the size when it changes (browser or
// CSS zoom, a window moved to another screen).
struct DrawingBuffer {
    int width;
    int height;
};
DrawingBuffer followDevicePixels(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context);
