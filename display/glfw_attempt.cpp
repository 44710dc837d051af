// Tries glfwInit once with standard error held back, and words the result.
#include "glfw_attempt.hpp"

#include "glfw_error.hpp"
#include "report.hpp"
#include "stderr_hold.hpp"

#include <GLFW/glfw3.h>

// Runs glfwInit inside the hold and keeps the outcome as plain data, which explained later words
// for the user.
Attempt attemptInit()
{
    Attempt attempt;
    attempt.written = withStderrHeld([&attempt] {
        attempt.started = glfwInit() == GLFW_TRUE;
        if (!attempt.started) {
            const GlfwError error = lastGlfwError();
            attempt.code = error.code;
            // Stored as a string of its own, since GLFW may reuse the description's memory at its
            // next error.
            attempt.reason = trimmedEnd(error.description);
        }
    });
    return attempt;
}

std::string explained(const Attempt &attempt)
{
    const std::string reason = givenReason(attempt.reason);
    const std::string written = trimmedEnd(attempt.written);
    // Reason "A" with "B" written gives "A (B)"; text that trims to nothing adds no brackets.
    return written.empty() ? reason : reason + " (" + written + ")";
}
