// Where a display cannot be lost under a running window without GLFW saying
// so (Windows, the browser), the window closes only when the user closes it,
// and no write raises a signal.
#include "display_lost.hpp"

void surviveBrokenConnections() {}

void endOnX11Faults() {}

DisplayLink linkToDisplay() { return {}; }

bool isDisplayLost(DisplayLink /*link*/) { return false; }

bool reportIfDisplayLost(DisplayLink /*link*/) { return false; }
