// Where GLFW may open its window on X11 (Linux and the BSDs): a write to a
// broken X connection fails instead of raising SIGPIPE, and Xlib's handlers
// for a broken connection or a refused request end the program with one line.
#include "display_lost.hpp"

#include "exit_status.hpp"
#include "loaded_function.hpp"
#include "report.hpp"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *glfwLibrary = "libglfw.so.3";
constexpr const char *xlibLibrary = "libX11.so.6";

// The Xlib functions that the handlers call, from the libX11 that GLFW loaded.
struct Xlib {
    decltype(&XGetErrorText) getErrorText = nullptr;
    decltype(&XDisplayString) displayString = nullptr;
};

// Xlib's functions for its handlers, resolved once as they are installed.
// Xlib hands its handlers no user pointer, so this is the least state that
// reaches them (CONTRIBUTING.md names each such piece of state).
Xlib &xlib()
{
    static Xlib functions;
    return functions;
}

// Ends the program on a request that the X server refused. Once the window is
// up, nothing that GLFW or Mesa sends should be refused unless what it names
// went away under the program: another client destroyed the window, say.
int endOnXError(Display *display, XErrorEvent *event)
{
    std::string text(256, '\0');
    if (xlib().getErrorText != nullptr)
        (void)xlib().getErrorText(display, event->error_code, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    if (text.empty())
        text = "error " + std::to_string(event->error_code);
    reportWindowLost("X11: " + text + " in request " + std::to_string(event->request_code) + "." +
                     std::to_string(event->minor_code));
    std::exit(statusNoWindow);
}

// Ends the program when the connection to the X server broke, as Xlib would,
// but with the program's one line. errno is left out: Xlib calls this for a
// read that met the end of the connection too, when errno tells of something
// else. Xlib ends the program itself if this returns.
int endOnXConnectionLoss(Display *display)
{
    std::string reason = "X11: the connection to the X server broke";
    if (xlib().displayString != nullptr)
        reason = std::string("X11: the connection to ") + xlib().displayString(display) + " broke";
    reportDisplayLost(reason);
    std::exit(statusNoWindow);
}

} // namespace

void surviveBrokenConnections() { (void)std::signal(SIGPIPE, SIG_IGN); }

void endOnX11Faults()
{
    using GetX11Display = Display *(*)();
    const auto getDisplay = loaded<GetX11Display>(glfwLibrary, "glfwGetX11Display");
    if (getDisplay == nullptr || getDisplay() == nullptr)
        return;
    const auto setErrorHandler = loaded<decltype(&XSetErrorHandler)>(xlibLibrary, "XSetErrorHandler");
    const auto setIOErrorHandler = loaded<decltype(&XSetIOErrorHandler)>(xlibLibrary, "XSetIOErrorHandler");
    if (setErrorHandler == nullptr || setIOErrorHandler == nullptr)
        return;
    xlib() = {loaded<decltype(&XGetErrorText)>(xlibLibrary, "XGetErrorText"),
              loaded<decltype(&XDisplayString)>(xlibLibrary, "XDisplayString")};
    (void)setErrorHandler(endOnXError);
    (void)setIOErrorHandler(endOnXConnectionLoss);
}
