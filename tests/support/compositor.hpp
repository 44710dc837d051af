// A private Wayland compositor for one test, as every desktop's file (and
// cage.cpp) starts it: its runtime folder and home, its session, the X server
// it may be shown in, the environments of the programs on it, and what the
// desktops share: the output's size, its grey background and the wait for it.
#pragma once

#include "guard.hpp"
#include "picture.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "xserver.hpp"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Every desktop's output in screen units; in pixels it is that times the scale.
constexpr int outputWidth = 800;
constexpr int outputHeight = 600;

// Every desktop's background, this grey in each channel, which neither the
// triangle nor black can be mistaken for.
constexpr std::uint8_t backgroundGrey = 0x80;

// That grey as six hex digits ("808080"), as the desktops' settings write colours.
std::string backgroundHex();

// A running compositor: a desktop of the table, or cage. When it is
// dropped, it is ended (after the session that drives it, if any), then what
// its XWayland left of its display, its runtime folder and socket, and then
// the X server it is shown in, if any.
struct Compositor {
    std::unique_ptr<XServer> host;           // the X server its output is shown in, if any
    std::unique_ptr<ScratchDir> home;        // the home of every program on it
    std::string runtimeDir;                  // private, mode 0700
    Guard runtimeGuard;                      // removes it should this process end without the destructor
    std::string socket;                      // the WAYLAND_DISPLAY name within it
    std::string xDisplay;                    // XWayland's DISPLAY (":N"), when started with it
    std::vector<std::string> otherXDisplays; // further displays its XWayland holds (mutter's services)
    std::string xAuthority;                  // the cookie file its XWayland asks for, if any
    double x11Scale = 1;                     // the scale told to X11 programs through Xft.dpi
    std::unique_ptr<Process> process;
    // The session that the suite itself holds with the desktop, if any
    // (mutter's remote desktop, which casts its monitor and types keys).
    std::unique_ptr<Process> testSession;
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
// session's environment: they write the Wayland socket, X display and XWayland
// cookie file, then the desktop's own variables (sway's SWAYSOCK), as the
// compositor set them, to the file "session" in the runtime folder, a line
// each, whole or not at all.
std::string announceSession(const std::vector<std::string> &ownVariables = {});

// Reads what announceSession wrote into the compositor; false until it has.
bool readSession(Compositor &compositor);

// The announced value of the desktop's own variable at that place in
// announceSession's list; empty when there is none.
std::string announcedOwn(const Compositor &compositor, std::size_t place);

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

// The environment for a program on that compositor: WAYLAND_DISPLAY set, X11
// hidden, a private home, Mesa's software renderer, libraryDir searched first
// for libraries, and no leak check in a sanitizer build.
std::vector<std::string> waylandEnvironment(const Compositor &compositor, const std::string &libraryDir);

// The environment for an X11 program on the compositor's XWayland: DISPLAY
// set, no WAYLAND_DISPLAY, a private home, Mesa's software renderer, and no
// leak check in a sanitizer build.
std::vector<std::string> xwaylandEnvironment(const Compositor &compositor);

// Takes a picture of a desktop's whole output, in output pixels; empty when none came.
using Shooter = Image (*)(const Compositor &);

// Waits until the session is announced (readSession) and the shooter's
// picture has the grey background at its pixel (1, 1), one in from the
// corner, which a renderer that scales by a fraction fades: a window shown
// before it would have the desktop's black around it. Throws, naming the
// desktop, when that does not come within the timeout or the compositor ends.
void waitForBackground(Compositor &compositor, Shooter shoot, milliseconds timeout, const std::string &name);

// Asks the window titled "Orvalen" on the compositor's XWayland to close, with
// WM_DELETE_WINDOW, as the desktop's X11 window manager passes a user's close
// on; whether such a window was there to ask. The pid is not needed.
bool closeThroughXwayland(const Compositor &compositor, pid_t pid);

// Ends the session that the suite itself holds with the desktop, if any: a
// desktop's end would not have it open, and mutter 43 does not end on SIGTERM
// while it is.
void endTestSession(const Compositor &compositor);

// Takes a screenshot of the X server that the compositor's output is a window
// of (KWin's), which the output fills; empty when none came.
Image hostScreenshot(const Compositor &compositor);

// Takes a screenshot of a wlroots compositor's output (sway's, cage's) through
// grim, in output pixels; empty when none came.
Image grimScreenshot(const Compositor &compositor);

} // namespace testsupport
