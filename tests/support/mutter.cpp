// Runs mutter --nested on its X11 backend in a private Xvfb, which its one
// monitor fills. The monitor's size and scale come from mutter's debug
// variables for nested monitors, and a fractional scale from its experimental
// framebuffer scaling; XWayland's display is read from mutter's log, and its
// cookie file from the runtime folder, where mutter writes it.
#include "mutter.hpp"

#include "desktop_system.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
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
    if (secondEnd != std::string::npos && log.compare(second + services.size(), 1, ":") == 0)
        mutter.xServicesDisplay = log.substr(second + services.size(), secondEnd - second - services.size());
}

} // namespace

std::string whyNoMutter(bool xwayland)
{
    std::vector<std::string> programs{"mutter", "dbus-daemon", "dbus-send", "xdotool", "Xvfb"};
    if (xwayland)
        programs.insert(programs.end(), {"Xwayland", "xrdb"});
    return whyMissing(programs);
}

double mutterShotScale(double scale) { return scale == std::floor(scale) ? scale : 1; }

Compositor startMutter(double scale, bool xwayland)
{
    Compositor mutter;
    const int width = static_cast<int>(std::lround(mutterOutputWidth * scale));
    const int height = static_cast<int>(std::lround(mutterOutputHeight * scale));
    // Without a window manager, mutter's window fills the X screen from its corner.
    const double shown = mutterShotScale(scale);
    mutter.host = std::make_unique<XServer>(startXServer(static_cast<int>(mutterOutputWidth * shown),
                                                         static_cast<int>(mutterOutputHeight * shown)));
    makePrivateFolders(mutter, "mutter");
    mutter.socket = "orvalen-mutter";

    std::vector<std::string> command{
        "sh",     "-c",       withSessionBus(), "sh",
        "mutter", "--nested", "--wayland",      "--wayland-display=" + mutter.socket};
    if (!xwayland)
        command.emplace_back("--no-x11");
    std::vector<std::string> set = privateHome(*mutter.home);
    allowFractionalScale(scale, *mutter.home, set);
    set.insert(set.end(),
               {"XDG_RUNTIME_DIR=" + mutter.runtimeDir, "DISPLAY=" + mutter.host->display,
                "DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress(mutter),
                "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(width) + "x" + std::to_string(height),
                "MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + std::to_string(scale), "LIBGL_ALWAYS_SOFTWARE=1",
                asanOptionsWithoutLeakCheck()});
    SpawnOptions options;
    options.ownGroup = true; // the bus and XWayland go with mutter
    mutter.process = std::make_unique<Process>(spawnFromDesktopSystem(
        command, environmentWith(set, {"WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER"}), options));

    const fs::path socket = fs::path(mutter.runtimeDir) / mutter.socket;
    bool up = false;
    waitUntil(
        milliseconds(30000),
        [&] {
            if (xwayland && mutter.xDisplay.empty())
                readXDisplays(mutter, readErr(mutter.process->child) + readOut(mutter.process->child));
            if (xwayland && mutter.xAuthority.empty())
                mutter.xAuthority = cookieFile(mutter);
            up =
                fs::exists(socket) && (!xwayland || (!mutter.xDisplay.empty() && !mutter.xAuthority.empty()));
            return up || !isRunning(mutter.process->child);
        },
        milliseconds(50));
    if (!up)
        throw std::runtime_error("mutter did not start: " + readErr(mutter.process->child));
    // At a fractional scale GNOME tells X11 programs the whole part of it, and
    // mutter scales their windows by the rest.
    if (xwayland)
        publishX11Scale(mutter, std::floor(scale));
    return mutter;
}

double mutterOutputScale(const Compositor &mutter)
{
    // mutter takes its name on the bus a moment after its socket is up.
    std::optional<std::string> reply;
    waitUntil(
        milliseconds(10000),
        [&] {
            reply = sendOnSessionBus(
                mutter, "org.gnome.Mutter.DisplayConfig",
                {"/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig.GetCurrentState"});
            return reply.has_value();
        },
        milliseconds(100));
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

bool mutterClose(const Compositor &mutter)
{
    // The pointer rests on mutter's window, which the screen's keyboard focus
    // follows without a window manager on the Xvfb.
    const RunResult result = runFromDesktopSystem(
        {"xdotool", "key", "--clearmodifiers", "alt+F4"},
        environmentWith({"DISPLAY=" + mutter.host->display}, {"XAUTHORITY"}), milliseconds(15000));
    return !result.timedOut && result.ending.exited && result.ending.status == 0;
}

} // namespace testsupport
