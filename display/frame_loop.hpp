// The render loop, whose pacing differs by platform: a desktop program loops
// itself, a page in a browser is called back once per frame.
#pragma once

#include "display_lost.hpp"
#include "frame.hpp"

struct GLFWwindow;

// Shows frames of the triangle in the window, whose context is current, until
// its close flag is raised or its Wayland display is lost (isDisplayLost):
// each frame is drawn, swapped and followed by an event poll. On the desktop it returns
// then; in the browser, whose display cannot be lost, it does not return at
// all, and the program ends with status 0 when the flag is raised.
void runFrames(GLFWwindow *window, Triangle triangle, WaylandConnection wayland);
