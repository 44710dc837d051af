// What every private desktop shares: its folders, its session's environment
// and bus, the programs' environments on it, and its start-up wait.
#include "compositor.hpp"

#include "desktop_system.hpp"
#include "facts.hpp"
#include "png.hpp"
#include "window_probe.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

std::string backgroundHex()
{
    // The fill character and base stay set on the stream, but setw holds for one value only, so
    // the loop repeats it. It keeps a leading zero: a channel of 0x0a would give "0a". The cast to
    // int is needed because a uint8_t prints as a character; 0x80 three times gives "808080".
    std::ostringstream hex;
    hex << std::hex << std::setfill('0');
    for (int channel = 0; channel < 3; ++channel)
        hex << std::setw(2) << int{backgroundGrey};
    return hex.str();
}

// Needs makePrivateFolders to have run, since it dereferences home. The display names are cleared
// even when the caller's settings hold one of them, so that a program never meets the display of
// the desktop that the tests were started from.
std::vector<std::string> environmentOn(const Compositor &compositor, std::vector<std::string> set)
{
    std::vector<std::string> all = privateHome(*compositor.home);
    all.push_back("XDG_RUNTIME_DIR=" + compositor.runtimeDir);
    all.insert(all.end(), set.begin(), set.end());
    return environmentWith(all, {"DISPLAY", "WAYLAND_DISPLAY"});
}

Compositor::~Compositor()
{
    // The processes are ended here by hand, as members are destroyed only after this body:
    // otherwise the display's files and the runtime folder would be removed under a compositor
    // still using them.
    testSession.reset();
    process.reset();
    if (!xDisplay.empty())
        removeStaleDisplay(xDisplay);
    for (const std::string &display : otherXDisplays)
        removeStaleDisplay(display);
    // Empty when makePrivateFolders never ran or failed. The error code keeps remove_all from
    // throwing out of a destructor.
    if (!runtimeDir.empty()) {
        std::error_code ignored;
        fs::remove_all(runtimeDir, ignored);
    }
    host.reset();
}

void makePrivateFolders(Compositor &compositor, const std::string &name)
{
    compositor.home = std::make_unique<ScratchDir>(name + "-home");
    // The "orvalen-" prefix matters: tmpArguments binds only folders of that name into the desktop
    // system when it has a /tmp of its own. mkdtemp replaces the six X's in place, so dir then
    // holds the real path.
    std::string dir = "/tmp/orvalen-" + name + "-XXXXXX"; // mkdtemp makes it 0700
    if (mkdtemp(dir.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    compositor.runtimeDir = dir;
    compositor.runtimeGuard = Guard(guardFolder(dir));
}

namespace {

// How many lines of the session file every compositor writes, before its own.
constexpr std::size_t sharedSessionLines = 3;

// The lines of the session file, once it has been written.
std::vector<std::string> sessionLines(const Compositor &compositor)
{
    // A file not yet there reads as no lines. Blank lines are kept, as they stand for variables
    // that are unset.
    std::ifstream in(compositor.runtimeDir + "/session");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

std::string announceSession(const std::vector<std::string> &ownVariables)
{
    // The quotes make an unset variable an empty argument, and printf repeats its format for each
    // argument, so every value keeps its line. Without XWayland the file holds "wayland-1" and two
    // blank lines, still three.
    std::string values = R"("$WAYLAND_DISPLAY" "${DISPLAY:-}" "${XAUTHORITY:-}")";
    for (const std::string &name : ownVariables)
        values += " \"${" + name + ":-}\"";
    // A rename within one folder is atomic, so a test polling for the file never reads half of it.
    return "printf '%s\\n' " + values + " >\"$XDG_RUNTIME_DIR/session.new\"\n" +
           "mv \"$XDG_RUNTIME_DIR/session.new\" \"$XDG_RUNTIME_DIR/session\"\n";
}

bool readSession(Compositor &compositor)
{
    const std::vector<std::string> lines = sessionLines(compositor);
    // Nothing in the compositor changes until the shared lines are there, so this can be polled.
    if (lines.size() < sharedSessionLines)
        return false;
    compositor.socket = lines[0];
    compositor.xDisplay = lines[1];
    compositor.xAuthority = lines[2];
    return true;
}

std::string announcedOwn(const Compositor &compositor, std::size_t place)
{
    const std::vector<std::string> lines = sessionLines(compositor);
    // Place 0 is the fourth line, index 3, just after the shared ones.
    return sharedSessionLines + place < lines.size() ? lines[sharedSessionLines + place] : std::string();
}

std::string sessionBusAddress(const Compositor &compositor)
{
    return "unix:path=" + compositor.runtimeDir + "/bus";
}

std::optional<std::string> sendOnSessionBus(const Compositor &compositor, const std::string &destination,
                                            const std::vector<std::string> &arguments)
{
    // With --print-reply, dbus-send waits for the answer and exits with an error if the call
    // fails, which the status check below relies on.
    std::vector<std::string> command{"dbus-send", "--session", "--print-reply", "--dest=" + destination};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const RunResult result = runFromDesktopSystem(
        command, environmentWith({"DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress(compositor)}, {}),
        commandWait);
    if (result.timedOut || !result.ending.exited || result.ending.status != 0)
        return std::nullopt;
    return result.out;
}

std::string withSessionBus()
{
    // The caller must set both variables to match sessionBusAddress. Under sh -c the first
    // argument after the script becomes $0, so the program to run starts at the second. --nofork
    // keeps the bus in the script's process group, to be ended with it.
    return "dbus-daemon --session --nofork --address=\"$DBUS_SESSION_BUS_ADDRESS\" &\n"
           "while [ ! -S \"$XDG_RUNTIME_DIR/bus\" ]; do sleep 0.05; done\n"
           "exec \"$@\"";
}

void publishX11Scale(Compositor &compositor, double scale)
{
    const std::string resources = compositor.runtimeDir + "/resources";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xrdb reads it. A scale of 1.25 gives 120.
    std::ofstream(resources) << "Xft.dpi: " << std::lround(96 * scale) << '\n';
    std::vector<std::string> set{"DISPLAY=" + compositor.xDisplay};
    if (!compositor.xAuthority.empty())
        set.push_back("XAUTHORITY=" + compositor.xAuthority);
    const RunResult result = runFromDesktopSystem({"xrdb", "-nocpp", "-merge", resources},
                                                  environmentWith(set, {"XAUTHORITY"}), commandWait);
    if (result.timedOut || !result.ending.exited || result.ending.status != 0)
        throw std::runtime_error("xrdb could not publish Xft.dpi: " + result.err);
    compositor.x11Scale = scale;
}

std::vector<std::string> waylandEnvironment(const Compositor &compositor, const std::string &libraryDir)
{
    return environmentOn(compositor, {"WAYLAND_DISPLAY=" + compositor.socket, "XDG_SESSION_TYPE=wayland",
                                      "LIBGL_ALWAYS_SOFTWARE=1", "LD_LIBRARY_PATH=" + libraryDir,
                                      asanOptionsWithoutLeakCheck()});
}

std::vector<std::string> xwaylandEnvironment(const Compositor &compositor)
{
    std::vector<std::string> set{"DISPLAY=" + compositor.xDisplay, "XDG_SESSION_TYPE=x11",
                                 "LIBGL_ALWAYS_SOFTWARE=1", asanOptionsWithoutLeakCheck()};
    if (!compositor.xAuthority.empty())
        set.push_back("XAUTHORITY=" + compositor.xAuthority);
    return environmentOn(compositor, set);
}

void waitForBackground(Compositor &compositor, Shooter shoot, milliseconds timeout, const std::string &name)
{
    bool up = false;
    waitUntil(
        timeout,
        [&] {
            // Read first, because the shooter needs the socket or display that it fills in.
            if (readSession(compositor)) {
                const Image shot = shoot(compositor);
                // The size test guards the pixel read and turns away an empty picture. One channel
                // is enough to tell the grey from black.
                up = shot.width > 1 && shot.height > 1 && pixelAt(shot, 1, 1).g == backgroundGrey;
            }
            return up || !isRunning(compositor.process->child);
        },
        milliseconds(50));
    if (!up)
        throw std::runtime_error(name + " did not start: " + readErr(compositor.process->child));
}

bool closeThroughXwayland(const Compositor &compositor, pid_t /*pid*/)
{
    const XConnection x = connectTo(compositor.xDisplay);
    const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", windowWait);
    if (!window)
        return false;
    requestClose(x.get(), *window);
    // True means that the request was sent, not that the window has closed.
    return true;
}

void endTestSession(const Compositor &compositor)
{
    // Only the process is stopped; the object stays until the destructor resets it.
    if (compositor.testSession)
        stop(compositor.testSession->child);
}

Image hostScreenshot(const Compositor &compositor)
{
    // Only for a compositor shown in an X server: host must be set.
    const XConnection x = connectTo(compositor.host->display);
    return capture(x.get(), rootWindow(x.get()));
}

Image grimScreenshot(const Compositor &compositor)
{
    const std::string path = compositor.runtimeDir + "/shot.png";
    std::error_code ignored;
    // The path is the same for every shot, so an old picture left here could pass for a new one if
    // grim wrote nothing.
    fs::remove(path, ignored);
    // At the output's own scale, without the pointer, uncompressed.
    const RunResult result = runFromDesktopSystem(
        {"grim", "-l", "0", path},
        environmentWith({"XDG_RUNTIME_DIR=" + compositor.runtimeDir, "WAYLAND_DISPLAY=" + compositor.socket},
                        {"DISPLAY"}),
        commandWait);
    // An empty picture makes waitForBackground try again, as grim can fail while the compositor is
    // still starting.
    if (result.timedOut || !result.ending.exited || result.ending.status != 0 || !fs::exists(path))
        return {};
    return readPng(path);
}

} // namespace testsupport
