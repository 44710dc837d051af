// glBegin, glColor3f, glVertex3f and glEnd for the browser, over WebGL 1.
// WebGL has none of them, and Emscripten's own emulation of fixed-function GL
// is most of the page's download and cannot be made again when the context is
// lost, so the browser build has this layer instead: the corners between
// glBegin and glEnd are collected, each with the colour set before it, and
// each triangle is drawn once its third corner is given, with one small
// shader program that blends the colours across the face, as GL's default
// smooth shading does. Like the program, it draws GL_TRIANGLES only; between
// glBegin of another primitive and glEnd it draws nothing.
#include "immediate_gl_web.hpp"

#include <GL/gl.h>
#include <GLES2/gl2.h>

#include <array>
#include <cstddef>

namespace {

// One corner as the shader reads it: its place, then its colour.
struct Corner {
    GLfloat x;
    GLfloat y;
    GLfloat z;
    GLfloat red;
    GLfloat green;
    GLfloat blue;
};

// The shaders' inputs, at locations fixed before linking, so that they need
// not be asked for.
constexpr GLuint placeInput = 0;
constexpr GLuint colourInput = 1;

// A place's missing fourth coordinate reads as 1, so places are used as
// normalised device coordinates, as GL's identity matrices use them.
constexpr const char *vertexShader = R"(
attribute vec4 place;
attribute vec3 colour;
varying vec3 blended;
void main() { blended = colour; gl_Position = place; }
)";

// The colour arrives blended by the pixel's place in the triangle; glColor3f's
// alpha is 1.
constexpr const char *fragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec3 blended;
void main() { gl_FragColor = vec4(blended, 1.0); }
)";

// What GL keeps for its caller between these calls: the colour that the next
// corner takes (white at first, as in GL), whether a glBegin is open and
// whether it is of triangles, and the corners of the triangle under way.
struct Immediate {
    std::array<GLfloat, 3> colour{1.0F, 1.0F, 1.0F};
    bool open = false;
    bool collecting = false;
    std::array<Corner, 3> corners{};
    std::size_t count = 0;
};

// GL keeps its state with the context, out of its caller's sight, and so does
// this layer, which stands in for part of it: one for the page's one context
// (CONTRIBUTING.md names each such piece of state).
Immediate &immediate()
{
    static Immediate state;
    return state;
}

// Draws the triangle whose three corners were given, and starts the next.
void drawCorners(Immediate &state)
{
    glBufferData(GL_ARRAY_BUFFER, sizeof(state.corners), state.corners.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(state.corners.size()));
    state.count = 0;
}

// Compiles one shader and attaches it to program; once linked, the program
// keeps it, so it is let go at once.
void attachShader(GLuint program, GLenum type, const char *source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);
}

// Where a corner's field begins, in the form glVertexAttribPointer takes an
// offset into the bound buffer.
const void *offsetOf(std::size_t offset)
{
    return reinterpret_cast<const void *>(offset); // NOLINT(performance-no-int-to-ptr): GL's own form
}

} // namespace

void startImmediateGl()
{
    // Neither the compile nor the link is checked: asking would wait for the
    // browser's GPU process, and these shaders hold nothing that WebGL 1 may
    // refuse. Objects from before a lost context are not deleted: they went
    // with it, and WebGL would only warn that they are not the new context's.
    const GLuint program = glCreateProgram();
    attachShader(program, GL_VERTEX_SHADER, vertexShader);
    attachShader(program, GL_FRAGMENT_SHADER, fragmentShader);
    glBindAttribLocation(program, placeInput, "place");
    glBindAttribLocation(program, colourInput, "colour");
    glLinkProgram(program);
    glUseProgram(program);

    // The one buffer stays bound, and the inputs read from it, for the page's
    // life: nothing else in the program draws.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(placeInput);
    glEnableVertexAttribArray(colourInput);
    glVertexAttribPointer(placeInput, 3, GL_FLOAT, GL_FALSE, sizeof(Corner), offsetOf(offsetof(Corner, x)));
    glVertexAttribPointer(colourInput, 3, GL_FLOAT, GL_FALSE, sizeof(Corner),
                          offsetOf(offsetof(Corner, red)));
    immediate() = Immediate{};
}

// Opens a primitive; a glBegin inside another is ignored, as GL refuses it.
void glBegin(GLenum mode)
{
    Immediate &state = immediate();
    if (state.open)
        return;
    state.open = true;
    state.collecting = mode == GL_TRIANGLES;
    state.count = 0;
}

// Sets the colour that the corners given after it take.
void glColor3f(GLfloat red, GLfloat green, GLfloat blue) { immediate().colour = {red, green, blue}; }

// Adds a corner in the current colour; outside glBegin and glEnd, GL ignores it.
void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    Immediate &state = immediate();
    if (!state.collecting)
        return;
    state.corners[state.count] = {x, y, z, state.colour[0], state.colour[1], state.colour[2]};
    if (++state.count == state.corners.size())
        drawCorners(state);
}

// Closes the primitive; a triangle left with fewer than three corners is not
// drawn, as in GL.
void glEnd()
{
    Immediate &state = immediate();
    state.open = false;
    state.collecting = false;
    state.count = 0;
}
