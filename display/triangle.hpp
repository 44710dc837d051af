// The triangle window: one 480 by 320 window titled "Orvalen" showing a triangle
// with a red, a green and a blue corner on black.
#pragma once

// Shows the triangle with corners (x1, y1), (x2, y2), (x3, y3), given in normalised
// device coordinates, until the window is closed. Returns 0 once the window was
// shown and closed, or -1 at once when no window could be set up, after writing
// one line to standard error that gives GLFW's reason. It also returns -1, with
// a line that says so, when the window closed because its display was lost.
int drawTriange(double x1, double y1, double x2, double y2, double x3, double y3);
