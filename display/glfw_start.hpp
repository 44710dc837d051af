// Starts GLFW, and says in one line why when it cannot.
#pragma once

#include <string>

// Whether GLFW started, and when it did not, why: GLFW's reason, with what
// libraries wrote to standard error on the way, as one line.
struct GlfwStart {
    bool started;
    std::string reason;
};

// Starts GLFW (glfwInit). What libraries write to standard error meanwhile is
// held back: written out as it was when GLFW starts, folded into the reason
// when it does not. Where GLFW 3.4 gives only "Failed to detect any supported
// platform", the reason adds each platform's own.
GlfwStart startGlfw();

// Text as one line: line breaks become spaces, and white space at the end goes
// (Windows' system messages end in a line break).
std::string oneLine(std::string text);
