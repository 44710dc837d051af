// One try at starting a desktop GLFW, with what it said and what was written
// on the way.
#pragma once

#include <string>

// One glfwInit: whether it started, GLFW's error, and what libraries wrote to
// standard error meanwhile.
struct Attempt {
    bool started = false;
    int code = 0;
    std::string reason;
    std::string written;
};

// Calls glfwInit with standard error held back.
Attempt attemptInit();

// The attempt's reason (givenReason), with what was written on the way in brackets.
std::string explained(const Attempt &attempt);
