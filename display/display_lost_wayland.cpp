// Where GLFW may open its window on Wayland (Linux and the BSDs): asks the
// connection for its error state, through GLFW's native access and
// libwayland's functions, resolved once into the WaylandConnection.
#include "display_lost.hpp"

#include "loaded_function.hpp"
#include "report.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr const char *glfwLibrary = "libglfw.so.3";
constexpr const char *waylandLibrary = "libwayland-client.so.0";

} // namespace

WaylandConnection waylandConnection()
{
    using GetWaylandDisplay = void *(*)();
    const auto getDisplay = loaded<GetWaylandDisplay>(glfwLibrary, "glfwGetWaylandDisplay");
    void *display = getDisplay != nullptr ? getDisplay() : nullptr;
    if (display == nullptr)
        return {};
    const auto errorOf = loaded<int (*)(void *)>(waylandLibrary, "wl_display_get_error");
    const auto flush = loaded<int (*)(void *)>(waylandLibrary, "wl_display_flush");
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
    reportDisplayLost(std::string("Wayland: the connection to the compositor broke: ") +
                      std::strerror(error));
    return true;
}
