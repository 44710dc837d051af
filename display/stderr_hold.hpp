// Holds back what libraries write to standard error while a call runs, so that
// the program can say in one line why it failed.
#pragma once

#include <functional>
#include <string>

// Runs call with standard error held back, and returns what was written to it
// meanwhile. Where that cannot be done, call runs as it is and nothing is held.
std::string withStderrHeld(const std::function<void()> &call);
