// A private cage for one test, the wlroots kiosk: headless, drawn in
// software, running the program full-screen as its one application, as a
// kiosk does. Screenshots come through grim, as on sway.
#pragma once

#include "compositor.hpp"

#include <optional>
#include <string>

namespace testsupport {

// Whether cage and grim are installed (and Xwayland, for the X11 build); the
// reason when not.
std::string whyNoCage(bool xwayland);

// Starts cage with orvalen's command line (orvalenCommand) as its application:
// GLFW's Wayland build from libraryDir when native, else the usual build on
// cage's XWayland.
// cage will not run as root, so a root test runs it, and so orvalen, as nobody,
// from copies in cage's runtime folder. Returns once the application has
// started; orvalen's standard error and exit status go to files there.
Compositor startCage(const std::vector<std::string> &command, bool native, const std::string &libraryDir);

// How orvalen ended under cage: its exit status and what it wrote to standard
// error, once it has ended; nothing before.
struct KioskEnding {
    int status = 0;
    std::string err;
};
std::optional<KioskEnding> kioskEnding(const Compositor &cage);

} // namespace testsupport
