// Starts a desktop GLFW, and gathers why it could not: GLFW's own words, what
// libraries wrote on the way, and where GLFW has more than one window system,
// each one's reason.
#include "glfw_start.hpp"

#include "glfw_attempt.hpp"
#include "glfw_error.hpp"
#include "platforms.hpp"
#include "report.hpp"

#include <cstdio>
#include <string>

bool startGlfw()
{
    keepGlfwErrors();
    const bool x11Only = chooseX11WhereWaylandCannotBeReached();
    const Attempt attempt = attemptInit();
    if (attempt.started) {
        // Nothing failed: what was written goes out as it was.
        (void)std::fwrite(attempt.written.data(), 1, attempt.written.size(), stderr);
        return true;
    }
    const std::string reasons = eachPlatformsReason(attempt, x11Only);
    reportNoWindow(reasons.empty() ? explained(attempt) : reasons);
    return false;
}
