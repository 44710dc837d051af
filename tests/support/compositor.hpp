// A private Wayland compositor for one test, and weston's own functions: a
// weston of its own, shown in a private X server, with a runtime folder of
// its own, and screenshots of its output. The other desktops (sway.hpp,
// kwin.hpp, mutter.hpp, cage.hpp) start into the same Compositor.
#pragma once

#include "picture.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "xserver.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A running compositor: weston, sway, KWin, mutter or cage. When it is
// dropped, it is ended (after the session that drives it, if any), then what
// its XWayland left of its display, its runtime folder and socket, and then
// the X server it is shown in, if any.
struct Compositor {
    std::unique_ptr<XServer> host;    // the X server its output is shown in, if any
    std::unique_ptr<ScratchDir> home; // the home of every program on it
    std::string runtimeDir;           // private, mode 0700
    std::string socket;               // the WAYLAND_DISPLAY name within it
    std::string xDisplay;             // XWayland's DISPLAY (":N"), when started with it
    std::string xServicesDisplay;     // the second display that mutter keeps for its own services
    std::string ipcSocket;            // sway's command socket (SWAYSOCK)
    std::string xAuthority;           // the cookie file its XWayland asks for, if any
    double x11Scale = 1;              // the scale told to X11 programs through Xft.dpi
    std::unique_ptr<Process> process;
    std::unique_ptr<Process> remote; // mutter's remote desktop session, which casts its monitor
    unsigned long castNode = 0;      // the PipeWire node of that cast
    Compositor() = default;
    Compositor(const Compositor &) = delete;
    Compositor(Compositor &&) = default;
    Compositor &operator=(const Compositor &) = delete;
    Compositor &operator=(Compositor &&) = delete;
    ~Compositor();
};

// The environment for anything started on the compositor, itself included: its
// runtime folder and the private home, no display, and the given settings.
std::vector<std::string> environmentOn(const Compositor &compositor, std::vector<std::string> set);

// Gives the compositor a private home and a private runtime folder (mode
// 0700), both named after it.
void makePrivateFolders(Compositor &compositor, const std::string &name);

// Shell lines that a compositor's start-up program runs to tell the test the
// session's environment: they write the Wayland socket, X display, XWayland
// cookie file and sway's command socket, as the compositor set them, to the
// file "session" in the runtime folder, whole or not at all.
std::string announceSession();

// Reads what announceSession wrote into the compositor; false until it has.
bool readSession(Compositor &compositor);

// The address of the private session bus that withSessionBus starts, in the
// compositor's runtime folder.
std::string sessionBusAddress(const Compositor &compositor);

// Calls a method on the compositor's session bus through dbus-send, at the
// destination, with the arguments (object path, method, values); the reply,
// or nothing when the call failed.
std::optional<std::string> sendOnSessionBus(const Compositor &compositor, const std::string &destination,
                                            const std::vector<std::string> &arguments);

// A script for sh -c that starts a session bus at $DBUS_SESSION_BUS_ADDRESS (a
// socket "bus" in $XDG_RUNTIME_DIR) and, once it listens, runs its arguments
// in its own place: the desktops that want a session bus (KWin, mutter) get
// one of their own, which goes with them.
std::string withSessionBus();

// Publishes Xft.dpi as 96 times the scale on the compositor's XWayland, through
// xrdb, as a desktop session does for the X11 programs that scale themselves,
// and keeps the scale in x11Scale.
void publishX11Scale(Compositor &compositor, double scale);

// Whether weston and its screenshooter are installed; the reason when not.
std::string whyNoCompositor();

// Whether XWayland can be started here; the reason when not.
std::string whyNoXwayland();

// Starts weston with software rendering at the given output scale, and waits
// for its socket. Its output is a window on a private Xvfb, whose pointer and
// keyboard give it a seat, as every desktop has: GLFW 3.4.0 crashes on a
// compositor without one, such as weston's headless backend. With xwayland,
// weston also serves X clients through XWayland, which it starts when the first
// one connects; its display is read from weston's log.
Compositor startCompositor(int scale, bool xwayland = false);

// The environment for a program on that compositor: WAYLAND_DISPLAY set, X11
// hidden, a private home, Mesa's software renderer, libraryDir searched first
// for libraries, and no leak check in a sanitizer build.
std::vector<std::string> waylandEnvironment(const Compositor &compositor, const std::string &libraryDir);

// The environment for an X11 program on the compositor's XWayland: DISPLAY
// set, no WAYLAND_DISPLAY, a private home, Mesa's software renderer, and no
// leak check in a sanitizer build.
std::vector<std::string> xwaylandEnvironment(const Compositor &compositor);

// Takes a screenshot of weston's whole output, in output pixels; empty when none came.
Image screenshot(const Compositor &compositor);

// Takes a screenshot of the X server that the compositor's output is a window
// of (KWin's, mutter's), which the output fills; empty when none came.
Image hostScreenshot(const Compositor &compositor);

} // namespace testsupport
