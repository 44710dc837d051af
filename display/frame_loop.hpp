// The render loop, whose pacing differs by platform: a desktop program loops
// itself, a page in a browser is called back once per frame.
#pragma once

#include "frame.hpp"

struct GLFWwindow;

// Shows frames of the triangle in the window, whose context is current, until
// its close flag is raised: each frame is drawn, swapped and followed by an
// event poll. On the desktop it also stops when the window's Wayland display
// is lost, and returns whether it was, after the line that says so; call
// glfwTerminate after it. In the browser, whose display cannot be lost, it
// does not return at all: the program ends with status 0 when the flag is
// raised.
bool runFrames(GLFWwindow *window, Triangle triangle);
