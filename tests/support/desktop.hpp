// The Wayland desktops that the suite runs the program under, one row each:
// how it is found, started, pictured and closed, how it places a window, and
// the scales it is run at. A desktop is a file of its own (kwin.cpp, say),
// which makes its row with the fields named, and one line in desktops()
// (desktops.cpp). cage, the kiosk, is no row: it runs the program as its one
// application rather than beside it, and has no close.
#pragma once

#include "compositor.hpp"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// How a desktop places a new window, and so what lies around the picture.
enum class Placement : std::uint8_t {
    tiled,    // the window fills the output, the picture at its lower left on black
    floating, // the window alone at the size it asks for, on the grey background
    framed,   // at the size it asks for, in a frame or shadow of the desktop's or a decoration's
};

// Closes the process's window as the desktop's own close command does;
// whether the desktop took the command.
using Closer = bool (*)(const Compositor &, pid_t);

// One desktop.
struct Desktop {
    std::string name;       // as a case is printed: "sway tiled"
    std::string identifier; // as a case is named: "SwayTiled"
    // Debian's packages that bring it, beside XWayland's: the private desktop
    // system and the source package's test dependencies must hold each.
    std::vector<std::string> packages;
    // Why it cannot run here, with XWayland for the X11 build; empty when it can.
    std::string (*whyNot)(bool xwayland) = nullptr;
    // Starts it at the output scale, with XWayland for the X11 build, and
    // returns once its background is on the output.
    Compositor (*start)(double scale, bool xwayland) = nullptr;
    Shooter shoot = nullptr;
    Closer closeWayland = nullptr; // none where the desktop has no close command for Wayland windows
    Closer closeX11 = nullptr;
    // The scale that the desktop says it gave its output; none where it cannot say.
    double (*outputScale)(const Compositor &) = nullptr;
    Placement placement = Placement::framed;
    // How many of an X11 window's outermost pixels its frame covers at scale 1.
    int x11FrameOverlap = 0;
    // Whether it leaves title bars to its Wayland clients, which GLFW 3.4 and
    // later then draw through libdecor.
    bool leavesTitleBarsToClients = false;
    std::vector<double> scales;
};

// The desktops, a row each, in the order that the cases run them.
std::vector<Desktop> desktops();

} // namespace testsupport
