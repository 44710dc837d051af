// Keeps the canvas's backing store at one pixel for each device pixel that the
// screen shows the canvas in: 960 by 640 at a device pixel ratio of 2, or
// under a page's CSS zoom of 2, and not 480 by 320 stretched, which blurs
// every edge.
#include "pixel_ratio_web.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

// The pieces of the page's JavaScript, which clang-format would lay out as C++.
// clang-format off

// Notes the canvas's size in device pixels on the canvas, whenever the engine
// lays it out anew, where the engine reports it: ResizeObserver's
// device-pixel-content-box, which snaps the canvas's edges to the screen's
// pixels exactly (Chromium, Firefox). Engines without that box (WebKit)
// refuse the option, and the canvas is left without the note.
EM_JS(void, observeDevicePixels, (), {
    const canvas = Module.canvas;
    try {
        new ResizeObserver((entries) => {
            const box = entries[entries.length - 1].devicePixelContentBoxSize;
            if (box && box.length > 0)
                canvas.orvalenDevicePixels = [box[0].inlineSize, box[0].blockSize];
        }).observe(canvas, { box: "device-pixel-content-box" });
    } catch (error) {
    }
});

// Gives the canvas a store of its laid-out size times its CSS zoom times
// devicePixelRatio, or, where the engine noted it and it agrees with that to
// within a pixel's rounding, of its size in device pixels. The note alone is
// not enough: a ratio emulated by DevTools or WebDriver changes
// devicePixelRatio and the pixels on the screen, but not the note (Chromium
// 156, Firefox 153). The CSS zoom is currentCSSZoom where the engine has it,
// and otherwise (WebKit) the product of each ancestor's own. A store of over
// 16 device pixels a CSS pixel is left alone: no screen or zoom gives one, and
// browsers refuse canvases that large.
EM_JS(void, fitStore, (), {
    const canvas = Module.canvas;
    let zoom = canvas.currentCSSZoom;
    if (zoom === undefined) {
        zoom = 1;
        for (let element = canvas; element; element = element.parentElement)
            zoom *= Number(getComputedStyle(element).zoom) || 1;
    }
    const scale = zoom * window.devicePixelRatio;
    let width = Math.round(canvas.clientWidth * scale);
    let height = Math.round(canvas.clientHeight * scale);
    const noted = canvas.orvalenDevicePixels;
    if (noted && Math.abs(noted[0] - width) <= 1 && Math.abs(noted[1] - height) <= 1)
        [width, height] = noted;
    if (!(width >= 1 && height >= 1 && scale <= 16))
        return;
    if (canvas.width !== width)
        canvas.width = width;
    if (canvas.height !== height)
        canvas.height = height;
});

// clang-format on

void watchDevicePixels() { observeDevicePixels(); }

DrawingBuffer followDevicePixels(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context)
{
    fitStore();
    int width = 0;
    int height = 0;
    if (emscripten_webgl_get_drawing_buffer_size(context, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS)
        return {0, 0};
    return {width, height};
}
