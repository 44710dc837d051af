// One frame of the picture: the triangle with a red, a green and a blue corner
// on black, drawn with fixed-function, immediate-mode OpenGL.
#pragma once

// The corners (x1, y1), (x2, y2), (x3, y3) in normalised device coordinates.
struct Triangle {
    double x1;
    double y1;
    double x2;
    double y2;
    double x3;
    double y3;
};

// Sets the current context's clear colour to an opaque black, once per
// context: GL's initial one has alpha 0, which compositors that use the
// window's alpha (Wayland's) show as transparent.
void clearToBlack();

// Draws one frame into the current context: black, then the triangle.
void drawFrame(Triangle triangle);
