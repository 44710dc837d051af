// Draws the triangle's frame: each corner takes the colour set just before it,
// and GL's default smooth shading blends the colours across the face.
#include "frame.hpp"

#include <GLFW/glfw3.h>

#include <limits>

// With IEEE floats, narrowing a double that is out of float range rounds to an
// infinity rather than being undefined, so any coordinate may reach glVertex3f.
static_assert(std::numeric_limits<float>::is_iec559, "coordinates are narrowed as IEEE floats");

void clearToBlack() { glClearColor(0.0F, 0.0F, 0.0F, 1.0F); }

void drawFrame(Triangle triangle)
{
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glColor3f(1.0F, 0.0F, 0.0F);
    glVertex3f(static_cast<GLfloat>(triangle.x1), static_cast<GLfloat>(triangle.y1), 0.0F);
    glColor3f(0.0F, 1.0F, 0.0F);
    glVertex3f(static_cast<GLfloat>(triangle.x2), static_cast<GLfloat>(triangle.y2), 0.0F);
    glColor3f(0.0F, 0.0F, 1.0F);
    glVertex3f(static_cast<GLfloat>(triangle.x3), static_cast<GLfloat>(triangle.y3), 0.0F);
    glEnd();
    glFlush();
}
