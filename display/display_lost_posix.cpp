// Asks the Wayland connection for its error state, through GLFW's native access
// and libwayland, both found at run time: the same program runs on GLFW builds
// with and without Wayland, and only the Wayland ones carry these functions.
// A broken X connection is Xlib's to report, once its writes fail.
#include "display_lost.hpp"

#include "report.hpp"

#include <dlfcn.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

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

} // namespace

void surviveBrokenConnections() { (void)std::signal(SIGPIPE, SIG_IGN); }

DisplayLink linkToDisplay()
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

bool isDisplayLost(DisplayLink link) { return link.display != nullptr && link.errorOf(link.display) != 0; }

bool reportIfDisplayLost(DisplayLink link)
{
    if (link.display == nullptr)
        return false;
    int error = link.errorOf(link.display);
    // EAGAIN: a live compositor that has not yet read what it was sent.
    if (error == 0 && link.flush(link.display) < 0 && errno != EAGAIN)
        error = errno;
    if (error == 0)
        return false;
    const std::string reason =
        std::string("Wayland: the connection to the compositor broke: ") + std::strerror(error);
    reportDisplayLost(reason.c_str());
    return true;
}
