// Where GLFW has neither X11 nor Wayland (Windows, macOS, the browser), a
// display cannot be lost under a running window without GLFW saying so: the
// window closes only when the user closes it, and no write raises a signal.
#include "display_lost.hpp"

void surviveBrokenConnections() {}

void endOnX11Faults() {}

WaylandConnection waylandConnection() { return {}; }

bool isDisplayLost(WaylandConnection /*connection*/) { return false; }

bool reportIfDisplayLost(WaylandConnection /*connection*/) { return false; }
