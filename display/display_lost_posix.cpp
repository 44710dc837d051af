// Asks the Wayland connection for its error state, and hands Xlib handlers
// that report a broken X connection or a failed request in one line, through
// GLFW's native access, libwayland and Xlib, all found at run time: the same
// program runs on GLFW builds with and without each platform, and only the
// builds for a platform carry its functions.
#include "display_lost.hpp"

#include "report.hpp"

#include <dlfcn.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

// Xlib's header, where the system has one (macOS has none, nor X11 windows).
#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#endif

namespace {

using GetWaylandDisplay = void *(*)();
using GetDisplayError = int (*)(void *);
using FlushDisplay = int (*)(void *);

// A function of a library that is loaded already, wherever it was loaded:
// GLFW 3.3 links libwayland-client, GLFW 3.4 opens it as a local library.
void *loadedFunction(const char *library, const char *name)
{
    if (void *function = dlsym(RTLD_DEFAULT, name))
        return function;
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    void *function = dlsym(handle, name);
    (void)dlclose(handle);
    return function;
}

#if __has_include(<X11/Xlib.h>)

// Xlib's function of that name, from the libX11 that GLFW loaded.
template <typename Function> Function xlibFunction(const char *name)
{
    // POSIX guarantees that an object pointer from dlsym converts to a function pointer.
    return reinterpret_cast<Function>(loadedFunction("libX11.so.6", name));
}

// Ends the program on a request that the X server refused. Once the window is
// up, nothing that GLFW or Mesa sends should be refused unless what it names
// went away under the program: another client destroyed the window, say.
int endOnXError(Display *display, XErrorEvent *event)
{
    std::string text(256, '\0');
    if (const auto getText = xlibFunction<decltype(&XGetErrorText)>("XGetErrorText"))
        (void)getText(display, event->error_code, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    if (text.empty())
        text = "error " + std::to_string(event->error_code);
    const std::string reason = "X11: " + text + " in request " + std::to_string(event->request_code) + "." +
                               std::to_string(event->minor_code);
    reportWindowLost(reason.c_str());
    std::exit(1);
}

// Ends the program when the connection to the X server broke, as Xlib would,
// but with the program's one line. errno is left out: Xlib calls this for a
// read that met the end of the connection too, when errno tells of something
// else. Xlib ends the program itself if this returns.
int endOnXConnectionLoss(Display *display)
{
    std::string reason = "X11: the connection to the X server broke";
    if (const auto name = xlibFunction<decltype(&XDisplayString)>("XDisplayString"))
        reason = std::string("X11: the connection to ") + name(display) + " broke";
    reportDisplayLost(reason.c_str());
    std::exit(1);
}

#endif

} // namespace

void surviveBrokenConnections() { (void)std::signal(SIGPIPE, SIG_IGN); }

void endOnX11Faults()
{
#if __has_include(<X11/Xlib.h>)
    using GetX11Display = Display *(*)();
    const auto getDisplay =
        reinterpret_cast<GetX11Display>(loadedFunction("libglfw.so.3", "glfwGetX11Display"));
    if (getDisplay == nullptr || getDisplay() == nullptr)
        return;
    const auto setErrorHandler = xlibFunction<decltype(&XSetErrorHandler)>("XSetErrorHandler");
    const auto setIOErrorHandler = xlibFunction<decltype(&XSetIOErrorHandler)>("XSetIOErrorHandler");
    if (setErrorHandler == nullptr || setIOErrorHandler == nullptr)
        return;
    (void)setErrorHandler(endOnXError);
    (void)setIOErrorHandler(endOnXConnectionLoss);
#endif
}

WaylandConnection waylandConnection()
{
    // POSIX guarantees that an object pointer from dlsym converts to a function pointer.
    const auto getDisplay =
        reinterpret_cast<GetWaylandDisplay>(loadedFunction("libglfw.so.3", "glfwGetWaylandDisplay"));
    void *display = getDisplay != nullptr ? getDisplay() : nullptr;
    if (display == nullptr)
        return {};
    const auto errorOf =
        reinterpret_cast<GetDisplayError>(loadedFunction("libwayland-client.so.0", "wl_display_get_error"));
    const auto flush =
        reinterpret_cast<FlushDisplay>(loadedFunction("libwayland-client.so.0", "wl_display_flush"));
    if (errorOf == nullptr || flush == nullptr)
        return {};
    return {display, errorOf, flush};
}

bool isDisplayLost(WaylandConnection connection)
{
    return connection.display != nullptr && connection.errorOf(connection.display) != 0;
}

bool reportIfDisplayLost(WaylandConnection connection)
{
    if (connection.display == nullptr)
        return false;
    int error = connection.errorOf(connection.display);
    // EAGAIN: a live compositor that has not yet read what it was sent.
    if (error == 0 && connection.flush(connection.display) < 0 && errno != EAGAIN)
        error = errno;
    if (error == 0)
        return false;
    const std::string reason =
        std::string("Wayland: the connection to the compositor broke: ") + std::strerror(error);
    reportDisplayLost(reason.c_str());
    return true;
}
