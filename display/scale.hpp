// How the picture follows the display's scale, which differs by platform: on
// the desktop GLFW scales the window by the system's DPI setting, in the
// browser the canvas keeps its size.
#pragma once

struct GLFWwindow;

// Asks GLFW, before the window is made, for a window that keeps its size in
// screen units where the system scales by its DPI (X11's Xft.dpi, Windows'
// display scaling): it is then that many times 480 by 320 pixels.
void askForScaledWindow();

// Framebuffer pixels per screen unit, across and up.
struct PictureScale {
    double x;
    double y;
};

// The scale that the picture is drawn at in the window's framebuffer.
PictureScale pictureScale(GLFWwindow *window, int framebufferWidth, int framebufferHeight);
