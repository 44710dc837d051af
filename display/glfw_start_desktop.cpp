// Starts GLFW, and gathers why it could not: GLFW's own words, what libraries
// wrote on the way, and on GLFW 3.4 each platform's reason; there, it asks for
// X11 directly where no Wayland compositor can be reached.
#include "glfw_start.hpp"

#include "glfw_error.hpp"
#include "report.hpp"
#include "stderr_hold.hpp"

#include <GLFW/glfw3.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Text without the white space at its end (Windows' system messages and
// libraries' lines end in line breaks). Line breaks inside it are the
// reporter's to turn into spaces.
std::string trimmedEnd(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
        text.pop_back();
    return text;
}

// One glfwInit: whether it started, GLFW's error, and what was written meanwhile.
struct Attempt {
    bool started = false;
    int code = 0;
    std::string reason;
    std::string written;
};

// Calls glfwInit with standard error held back.
Attempt attemptInit()
{
    Attempt attempt;
    attempt.written = withStderrHeld([&attempt] {
        attempt.started = glfwInit() == GLFW_TRUE;
        if (!attempt.started) {
            const GlfwError error = lastGlfwError();
            attempt.code = error.code;
            attempt.reason = trimmedEnd(error.description);
        }
    });
    return attempt;
}

// The attempt's reason, with what was written on the way in brackets.
std::string explained(const Attempt &attempt)
{
    const std::string reason = attempt.reason.empty() ? "GLFW gave no reason" : attempt.reason;
    const std::string written = trimmedEnd(attempt.written);
    return written.empty() ? reason : reason + " (" + written + ")";
}

#ifdef GLFW_PLATFORM_UNAVAILABLE
// Whether libwayland could reach a compositor here by its own rules: a
// connection handed over in WAYLAND_SOCKET, a WAYLAND_DISPLAY that is a whole
// path, or a runtime folder (an absolute XDG_RUNTIME_DIR) to find the socket
// in. Without any of them, GLFW's Wayland probe can only fail, and libwayland
// writes "error: XDG_RUNTIME_DIR is invalid or not set in the environment."
// as it does: on a start that then succeeds on X11, under su, in a container
// or from cron, that line would be the only thing the program says.
bool waylandReachable()
{
    const char *display = std::getenv("WAYLAND_DISPLAY");
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::getenv("WAYLAND_SOCKET") != nullptr || (display != nullptr && display[0] == '/') ||
           (runtime != nullptr && runtime[0] == '/');
}

// Asks GLFW for X11 alone where Wayland cannot be reached and this GLFW has
// X11; whether it did.
bool chooseX11WhereWaylandCannotBeReached()
{
    if (waylandReachable() || glfwPlatformSupported(GLFW_PLATFORM_X11) == GLFW_FALSE)
        return false;
    glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);
    return true;
}

// Why each platform that this GLFW supports could not start, asked of each
// in turn, in the order GLFW tries them itself; "; " between them.
std::string eachPlatformsReason()
{
    std::string reasons;
    const std::array<int, 2> platforms{GLFW_PLATFORM_WAYLAND, GLFW_PLATFORM_X11};
    for (const int platform : platforms) {
        if (glfwPlatformSupported(platform) == GLFW_FALSE)
            continue;
        glfwInitHint(GLFW_PLATFORM, platform);
        const Attempt attempt = attemptInit();
        // A display that came up in the meantime changes nothing: the first try failed.
        if (attempt.started)
            glfwTerminate();
        else
            reasons += (reasons.empty() ? "" : "; ") + explained(attempt);
    }
    glfwInitHint(GLFW_PLATFORM, GLFW_ANY_PLATFORM);
    return reasons;
}
#endif

} // namespace

bool startGlfw()
{
    keepGlfwErrors();
#ifdef GLFW_PLATFORM_UNAVAILABLE
    const bool x11Only = chooseX11WhereWaylandCannotBeReached();
#endif
    const Attempt attempt = attemptInit();
    if (attempt.started) {
        // Nothing failed: what was written goes out as it was.
        (void)std::fwrite(attempt.written.data(), 1, attempt.written.size(), stderr);
        return true;
    }
#ifdef GLFW_PLATFORM_UNAVAILABLE
    // GLFW 3.4 with more than one platform says only that none would start;
    // each platform's own reason says what is missing. The first try's
    // writing comes again with the platform that wrote it. Where X11 alone
    // was asked for, its reason is the whole story.
    if (attempt.code == GLFW_PLATFORM_UNAVAILABLE && !x11Only) {
        const std::string reasons = eachPlatformsReason();
        reportNoWindow((reasons.empty() ? explained(attempt) : attempt.reason + ": " + reasons).c_str());
        return false;
    }
#endif
    reportNoWindow(explained(attempt).c_str());
    return false;
}
