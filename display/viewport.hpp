// The viewport: the picture keeps 480 by 320 screen units at the window's
// lower left, however many framebuffer pixels a screen unit is.
#pragma once

struct GLFWwindow;

// The window's size in screen units, as it is made.
constexpr int windowWidth = 480;
constexpr int windowHeight = 320;

// Sizes GL's viewport to 480 by 320 screen units of a framebuffer of the given
// size, at its lower left. The one place that sets the viewport: at the start
// and on every framebuffer resize, and in the browser at every frame too,
// since its canvas store may be resized behind GLFW's back.
void keepViewport(GLFWwindow *window, int framebufferWidth, int framebufferHeight);
