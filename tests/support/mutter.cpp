// Runs mutter headless, with one virtual monitor at the case's size, on a
// session bus and a PipeWire of its own. A helper (mutter_session.cpp) holds a
// remote desktop session with it, which sets the monitor's scale, casts the
// monitor to a PipeWire node, and types Alt+F4; pictures are frames of that
// cast, taken by GStreamer. A fractional scale comes from mutter's
// experimental framebuffer scaling; XWayland's display is read from mutter's
// log, and its cookie file from the runtime folder, where mutter writes it.
#include "mutter.hpp"

#include "desktop_system.hpp"
#include "facts.hpp"
#include "orvalen.hpp"
#include "png.hpp"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The cookie file of mutter's XWayland, in the runtime folder; empty until
// mutter has written it.
std::string cookieFile(const Compositor &mutter)
{
    const auto isCookie = [](const fs::directory_entry &entry) {
        return entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0;
    };
    const auto found =
        std::find_if(fs::directory_iterator(mutter.runtimeDir), fs::directory_iterator(), isCookie);
    return found == fs::directory_iterator() ? std::string() : found->path().string();
}

// At a fractional scale, turns on mutter's scale-monitor-framebuffer, without
// which it offers integer scales only, through GLib's keyfile settings in the
// private home.
void allowFractionalScale(double scale, const ScratchDir &home, std::vector<std::string> &environment)
{
    if (scale == std::floor(scale))
        return;
    const fs::path settings = privateConfigHome(home) / "glib-2.0" / "settings";
    fs::create_directories(settings);
    std::ofstream(settings / "keyfile") << "[org/gnome/mutter]\n"
                                           "experimental-features=['scale-monitor-framebuffer']\n";
    environment.emplace_back("GSETTINGS_BACKEND=keyfile");
}

// Keeps WirePlumber, PipeWire's session manager, to linking streams: without
// its device monitors it opens none of the machine's sound cards, cameras or
// Bluetooth, and without Bluetooth WirePlumber 0.4 does not ask for logind,
// which it cannot do without (settings in the private home: Lua for 0.4,
// SPA-JSON for 0.5).
void keepSessionManagerToLinks(const ScratchDir &home)
{
    const fs::path settings = privateConfigHome(home) / "wireplumber";
    fs::create_directories(settings / "main.lua.d");
    fs::create_directories(settings / "bluetooth.lua.d");
    fs::create_directories(settings / "wireplumber.conf.d");
    std::ofstream(settings / "main.lua.d" / "80-orvalen.lua") << "alsa_monitor.enabled = false\n"
                                                                 "libcamera_monitor.enabled = false\n"
                                                                 "v4l2_monitor.enabled = false\n";
    std::ofstream(settings / "bluetooth.lua.d" / "80-orvalen.lua") << "bluez_monitor.enabled = false\n";
    std::ofstream(settings / "wireplumber.conf.d" / "80-orvalen.conf")
        << "wireplumber.profiles = {\n  main = {\n"
           "    monitor.alsa = disabled\n    monitor.alsa-midi = disabled\n"
           "    monitor.bluez = disabled\n    monitor.bluez-midi = disabled\n"
           "    monitor.libcamera = disabled\n    monitor.v4l2 = disabled\n  }\n}\n";
}

// Reads mutter's X displays from its log, which says "Using public X11 display
// :N, (using :M for managed services)" once its XWayland is set up; mutter
// holds both.
void readXDisplays(Compositor &mutter, const std::string &log)
{
    const std::string announcement = "Using public X11 display ";
    const std::string services = "(using ";
    const std::size_t at = log.find(announcement);
    const std::size_t end =
        at == std::string::npos ? at : log.find_first_of(", \n", at + announcement.size());
    if (end == std::string::npos)
        return;
    mutter.xDisplay = log.substr(at + announcement.size(), end - at - announcement.size());
    const std::size_t second = log.find(services, end);
    const std::size_t secondEnd =
        second == std::string::npos ? second : log.find(' ', second + services.size());
    if (secondEnd == std::string::npos)
        return;
    // ":M" up to mutter 48; "unix:/tmp/.X11-unix/XM" from mutter 50.
    const std::string named = log.substr(second + services.size(), secondEnd - second - services.size());
    const std::string socketPath = "unix:/tmp/.X11-unix/X";
    if (named.rfind(':', 0) == 0)
        mutter.otherXDisplays.push_back(named);
    else if (named.rfind(socketPath, 0) == 0)
        mutter.otherXDisplays.push_back(":" + named.substr(socketPath.size()));
}

// How many X pixels XWayland gives each screen unit: its screen's width over
// the output's in screen units. mutter 50 sizes XWayland's screen by the next
// whole scale (1600 by 1200 at 150%) and shrinks X11 windows by the rest, so
// GNOME tells X11 programs that scale; older mutter keeps the screen in
// screen units at a fractional scale and scales X11 windows up. 0 when xrandr
// does not say.
double xwaylandScale(const Compositor &mutter)
{
    const RunResult result = runFromDesktopSystem(
        {"xrandr", "--current"},
        environmentWith({"DISPLAY=" + mutter.xDisplay, "XAUTHORITY=" + mutter.xAuthority}, {}), commandWait);
    std::smatch current;
    const std::regex size(R"(current ([0-9]+) x ([0-9]+))");
    if (result.timedOut || !std::regex_search(result.out, current, size))
        return 0;
    return std::strtod(current[1].str().c_str(), nullptr) / outputWidth;
}

// The number after the word in the helper's output, from its last line that
// says it; 0 when none does.
unsigned long lastNumberAfter(const std::string &output, const std::string &word)
{
    unsigned long number = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(word + " ", 0) == 0)
            number = std::strtoul(line.c_str() + word.size() + 1, nullptr, 10);
    return number;
}

// The PipeWire node of the test session's screen cast; 0 until it is up.
unsigned long castNode(const Compositor &mutter)
{
    return lastNumberAfter(readOut(mutter.testSession->child), "node");
}

// Whether mutter, D-Bus and dbus-send, PipeWire, WirePlumber and GStreamer are
// installed (and Xwayland, xrdb and xrandr, for XWayland), and the session helper
// built; the reason when not.
std::string whyNoMutter(bool xwayland)
{
    if (std::string(ORVALEN_MUTTER_SESSION).empty())
        return "the tests' mutter session helper was not built: GIO's headers (libglib2.0-dev) were missing";
    std::vector<std::string> programs{"mutter",   "dbus-daemon", "dbus-send",
                                      "pipewire", "wireplumber", "gst-launch-1.0"};
    if (xwayland)
        programs.insert(programs.end(), {"Xwayland", "xrdb", "xrandr"});
    return whyMissing(programs);
}

// Starts mutter at the given output scale, with its XWayland when asked;
// there it publishes Xft.dpi as 96 times the scale, as a GNOME session does
// for X11 programs. A fractional scale turns on mutter's framebuffer scaling,
// as GNOME's fractional scaling does. Waits until mutter's socket (and XWayland's display)
// is up.
Compositor startMutter(double scale, bool xwayland)
{
    Compositor mutter;
    const int width = static_cast<int>(std::lround(outputWidth * scale));
    const int height = static_cast<int>(std::lround(outputHeight * scale));
    makePrivateFolders(mutter, "mutter");
    mutter.socket = "orvalen-mutter";

    // PipeWire and its session manager, which links the cast to whoever
    // reads it, then mutter, all on the private bus.
    const std::string withPipewire = "pipewire >\"$XDG_RUNTIME_DIR/pipewire.log\" 2>&1 &\n"
                                     "while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.05; done\n"
                                     "wireplumber >\"$XDG_RUNTIME_DIR/wireplumber.log\" 2>&1 &\n"
                                     "exec \"$@\"";
    std::vector<std::string> command{"sh",
                                     "-c",
                                     withSessionBus(),
                                     "sh",
                                     "sh",
                                     "-c",
                                     withPipewire,
                                     "sh",
                                     "mutter",
                                     "--headless",
                                     "--wayland",
                                     "--wayland-display=" + mutter.socket,
                                     "--virtual-monitor",
                                     std::to_string(width) + "x" + std::to_string(height)};
    if (!xwayland)
        command.emplace_back("--no-x11");
    std::vector<std::string> set = privateHome(*mutter.home);
    allowFractionalScale(scale, *mutter.home, set);
    keepSessionManagerToLinks(*mutter.home);
    set.insert(set.end(), {"XDG_RUNTIME_DIR=" + mutter.runtimeDir,
                           "DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress(mutter), "LIBGL_ALWAYS_SOFTWARE=1",
                           asanOptionsWithoutLeakCheck()});
    SpawnOptions options;
    options.ownGroup = true; // the bus, PipeWire and XWayland go with mutter
    mutter.process = std::make_unique<Process>(spawnFromDesktopSystem(
        command, environmentWith(set, {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER"}),
        options));

    const fs::path socket = fs::path(mutter.runtimeDir) / mutter.socket;
    bool up = false;
    waitUntil(
        milliseconds(30000),
        [&] {
            if (xwayland && mutter.xDisplay.empty())
                readXDisplays(mutter, readErr(mutter.process->child) + readOut(mutter.process->child));
            if (xwayland && mutter.xAuthority.empty())
                mutter.xAuthority = cookieFile(mutter);
            up = fs::exists(socket) && fs::exists(fs::path(mutter.runtimeDir) / "pipewire-0") &&
                 (!xwayland || (!mutter.xDisplay.empty() && !mutter.xAuthority.empty()));
            return up || !isRunning(mutter.process->child);
        },
        milliseconds(50));
    if (!up)
        throw std::runtime_error("mutter did not start: " + readErr(mutter.process->child));

    // mutter takes its names on the bus a moment after its socket is up; the
    // helper waits for them.
    std::vector<std::string> helper = emulatorCommand();
    helper.insert(helper.end(), {ORVALEN_MUTTER_SESSION, std::to_string(scale)});
    mutter.testSession = std::make_unique<Process>(spawn(
        helper,
        environmentWith(
            {"DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress(mutter), asanOptionsWithoutLeakCheck()}, {})));
    waitUntil(
        milliseconds(20000), [&] { return castNode(mutter) != 0 || !isRunning(mutter.testSession->child); },
        milliseconds(50));
    if (castNode(mutter) == 0)
        throw std::runtime_error("mutter's remote desktop session did not start: " +
                                 readErr(mutter.testSession->child));
    // GNOME tells X11 programs the scale of XWayland's screen, and mutter
    // scales their windows by the rest.
    if (xwayland) {
        const double x11Scale = xwaylandScale(mutter);
        if (x11Scale < 1)
            throw std::runtime_error("xrandr did not give the size of mutter's XWayland screen");
        publishX11Scale(mutter, x11Scale);
    }
    return mutter;
}

// A frame of mutter's screen cast, in the monitor's pixels; empty when none came.
Image mutterScreenshot(const Compositor &mutter)
{
    const std::string shot = mutter.runtimeDir + "/shot.png";
    std::error_code ignored;
    fs::remove(shot, ignored);
    const RunResult result = runFromDesktopSystem(
        {"gst-launch-1.0", "-q", "pipewiresrc", "path=" + std::to_string(castNode(mutter)), "num-buffers=1",
         "!", "videoconvert", "!", "video/x-raw,format=RGBA", "!", "pngenc", "!", "filesink",
         "location=" + shot},
        environmentOn(mutter, {}), commandWait);
    const bool taken = !result.timedOut && result.ending.exited && result.ending.status == 0;
    return taken && fs::exists(shot) ? readPng(shot) : Image{};
}

// The scale that mutter gave its output, through its DisplayConfig on the
// session bus; 0 when it does not say, or when it took a fractional scale
// without scaling its framebuffer.
double mutterOutputScale(const Compositor &mutter)
{
    const std::optional<std::string> reply = sendOnSessionBus(
        mutter, "org.gnome.Mutter.DisplayConfig",
        {"/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig.GetCurrentState"});
    // The logical monitor at the origin opens with its place and its scale:
    // "int32 0", "int32 0", "double 1.5".
    std::smatch scale;
    const std::regex origin(R"(int32 0\s+int32 0\s+double ([0-9.]+))");
    if (!reply || !std::regex_search(*reply, scale, origin))
        return 0;
    const double given = std::strtod(scale[1].str().c_str(), nullptr);
    // Outside the logical layout mode (1), which scaling the framebuffer
    // brings, mutter takes a fractional scale without drawing at it.
    std::smatch mode;
    const std::regex layout(R"("layout-mode"\s+variant\s+uint32 ([0-9]+))");
    const bool logical = std::regex_search(*reply, mode, layout) && mode[1].str() == "1";
    return given == std::floor(given) || logical ? given : 0;
}

// Closes the focused window with Alt+F4, GNOME's close shortcut; whether the
// keys were sent.
bool mutterClose(const Compositor &mutter, pid_t /*pid*/)
{
    const Child &session = mutter.testSession->child;
    const unsigned long before = lastNumberAfter(readOut(session), "keys");
    if (session.pid <= 0 || kill(session.pid, SIGUSR1) != 0)
        return false;
    return waitUntil(milliseconds(10000), [&] { return lastNumberAfter(readOut(session), "keys") > before; });
}

} // namespace

Desktop mutterDesktop()
{
    Desktop mutter;
    mutter.name = "mutter";
    mutter.identifier = "Mutter";
    mutter.packages = {"mutter",
                       "dbus",
                       "pipewire",
                       "wireplumber",
                       "gstreamer1.0-pipewire",
                       "gstreamer1.0-tools",
                       "gstreamer1.0-plugins-base",
                       "gstreamer1.0-plugins-good"};
    mutter.whyNot = whyNoMutter;
    mutter.start = startMutter;
    mutter.shoot = mutterScreenshot;
    mutter.closeWayland = mutterClose; // the focused window, which the program's is
    mutter.closeX11 = mutterClose;
    mutter.outputScale = mutterOutputScale;
    mutter.placement = Placement::framed;
    mutter.x11FrameOverlap = 1; // mutter draws a line of its frame over an X11 window's edge
    mutter.scales = {1, 1.5, 2};
    return mutter;
}

} // namespace testsupport
