// What the window should show: the triangle's expected colour at each pixel, and
// a comparison of a captured image against it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One pixel, 8 bits a channel; alpha is 255 where the source has none.
struct Rgba {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;
};

// A captured picture, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
};

// The pixel at column x, row y (from the top).
Rgba pixelAt(const Image &image, int x, int y);

// The corners x1, y1, x2, y2, x3, y3 in normalised device coordinates.
using Corners = std::array<double, 6>;

// A GL viewport in pixels, origin at the lower left as GL counts it.
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// How far each channel of a pixel may be from the expected colour: the
// renderers round the blend of the corners' colours, each in its own way.
constexpr int colourTolerance = 6;

// The outcome of comparing an image with the expected picture.
struct Comparison {
    int inside = 0;  // pixels compared inside the triangle
    int outside = 0; // pixels compared outside it
    int mismatches = 0;
    std::string examples; // the first few mismatching pixels, for the failure message
};

// Compares every pixel that can be called against the expected picture, each
// channel within tolerance: the corners' colours blended by the pixel's place
// inside the triangle, black outside it, and pixels within edgeMargin pixels
// of an edge left uncalled, since rasterisation rules and rounding decide them.
// A picture that was scaled up after it was drawn needs the margin scaled too.
Comparison compareWithTriangle(const Image &image, Corners corners, Viewport viewport, int tolerance,
                               double edgeMargin = 1.5);

// A rectangle of pixels: left column, top row, width and height.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The bounding box of the strongly coloured pixels (the triangle's, on a grey or
// black screen); nothing when there are none.
std::optional<Box> colouredBox(const Image &image);

// The part of the image inside box, which must lie within it.
Image crop(const Image &image, Box box);

// True when every pixel is black within tolerance.
bool isAllBlack(const Image &image, int tolerance);

} // namespace testsupport
