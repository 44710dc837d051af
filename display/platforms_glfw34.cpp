// GLFW 3.4 and later, with Wayland and X11 in one build: X11 directly where no
// Wayland compositor can be reached, and each platform's reason when none
// starts.
#include "platforms.hpp"

#include <GLFW/glfw3.h>

#include <array>
#include <cstdlib>

namespace {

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

} // namespace

bool chooseX11WhereWaylandCannotBeReached()
{
    if (waylandReachable() || glfwPlatformSupported(GLFW_PLATFORM_X11) == GLFW_FALSE)
        return false;
    glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);
    return true;
}

std::string eachPlatformsReason(const Attempt &failed, bool x11Only)
{
    // GLFW says only that none would start; where X11 alone was asked for,
    // its reason is the whole story.
    if (failed.code != GLFW_PLATFORM_UNAVAILABLE || x11Only)
        return {};
    // In the order GLFW tries them itself; the first try's writing comes
    // again with the platform that wrote it.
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
    return reasons.empty() ? std::string() : failed.reason + ": " + reasons;
}
