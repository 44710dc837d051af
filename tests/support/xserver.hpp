// A private X server for one test: an Xvfb of its own, never the user's display.
#pragma once

#include "process.hpp"
#include "scratch.hpp"

#include <memory>
#include <string>

namespace testsupport {

// A running Xvfb and the display name to reach it by (":N"), with a scratch
// folder that holds the home of every program on it. When dropped, Xvfb is
// ended, then what it left of its display (removeStaleDisplay), then the folder.
struct XServer {
    std::unique_ptr<ScratchDir> scratch;
    std::unique_ptr<Process> process;
    std::string display;
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer(XServer &&) = default;
    XServer &operator=(const XServer &) = delete;
    XServer &operator=(XServer &&) = delete;
    ~XServer();
};

// Removes the lock file and socket of the display (":N") in /tmp, which an X
// server leaves behind when it is killed, as does a compositor killed with the
// XWayland it runs. Only once the process that the lock names has gone, so
// that a display another server has taken since stays as it is.
void removeStaleDisplay(const std::string &display);

// Starts an Xvfb with one 24-bit screen of the given size, and any further
// options, and waits until it accepts clients. Xvfb picks a free display number
// itself (-displayfd), so tests can run side by side.
// A big-endian program's server is one of its own byte order, the emulated
// root's Xvfb (OWN_BYTE_ORDER_XSERVER is then defined).
XServer startXServer(int width = 1024, int height = 768, const std::vector<std::string> &options = {});

// The same on this machine's own Xvfb, whatever the program's byte order.
XServer startMachineXServer(int width = 1024, int height = 768, const std::vector<std::string> &options = {});

// The environment for a program on that server: DISPLAY set, Wayland hidden so
// that a GLFW that prefers Wayland still opens its window on X11, a private
// home in the server's scratch folder, and no leak check in a sanitizer build
// (see asanOptionsWithoutLeakCheck).
std::vector<std::string> x11Environment(const XServer &server);

} // namespace testsupport
