// Turns the command line's six texts into the triangle's coordinates.
#pragma once

#include <array>

// The corners x1, y1, x2, y2, x3, y3, in that order.
using Coordinates = std::array<double, 6>;

// Reads a number leniently: leading white space is skipped, the longest leading
// part that reads as a number gives the value, and text without one gives 0.0.
double toCoordinate(const char *text);

// Reads the six texts texts[0] to texts[5], in order, as the triangle's corners.
Coordinates toCoordinates(const char *const *texts);
