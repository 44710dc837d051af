// The browser's pixel ratio: the page shows the canvas at 480 by 320 CSS
// pixels, and the canvas's backing store behind it follows devicePixelRatio.
#pragma once

// Gives the canvas's backing store devicePixelRatio times its CSS size, and
// the viewport all of it; called at every frame, it follows the ratio when it
// changes (browser zoom, a window moved to another screen).
void followPixelRatio(int cssWidth, int cssHeight);
