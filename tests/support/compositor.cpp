// Runs weston with the pixman renderer on its X11 backend, in a private Xvfb
// that its one output fills. Screenshots come from weston-screenshooter, which
// weston serves only when started with --debug, and which writes a PNG into its
// working folder.
#include "compositor.hpp"

#include "desktop_system.hpp"
#include "png.hpp"
#include "window_probe.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The output's size in screen units.
constexpr int outputWidth = 1280;
constexpr int outputHeight = 960;

// A weston.ini that keeps the output plain and still: no panel, a flat grey
// background that neither the triangle nor black can be mistaken for, and no
// fading or zooming animation to catch a window halfway through.
void writeConfig(const std::string &path)
{
    std::ofstream out(path);
    out << "[core]\nidle-time=0\n\n"
           "[shell]\npanel-position=none\nbackground-color=0xff808080\nlocking=false\n"
           "animation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n";
}

} // namespace

std::vector<std::string> environmentOn(const Compositor &compositor, std::vector<std::string> set)
{
    std::vector<std::string> all = privateHome(*compositor.home);
    all.push_back("XDG_RUNTIME_DIR=" + compositor.runtimeDir);
    all.insert(all.end(), set.begin(), set.end());
    return environmentWith(all, {"DISPLAY", "WAYLAND_DISPLAY"});
}

Compositor::~Compositor()
{
    remote.reset();
    process.reset();
    for (const std::string &display : {xDisplay, xServicesDisplay})
        if (!display.empty())
            removeStaleDisplay(display);
    if (!runtimeDir.empty()) {
        std::error_code ignored;
        fs::remove_all(runtimeDir, ignored);
    }
    host.reset();
}

void makePrivateFolders(Compositor &compositor, const std::string &name)
{
    compositor.home = std::make_unique<ScratchDir>(name + "-home");
    std::string dir = "/tmp/orvalen-" + name + "-XXXXXX"; // mkdtemp makes it 0700
    if (mkdtemp(dir.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    compositor.runtimeDir = dir;
}

std::string announceSession()
{
    return "printf '%s\\n' \"$WAYLAND_DISPLAY\" \"${DISPLAY:-}\" \"${XAUTHORITY:-}\" \"${SWAYSOCK:-}\" "
           ">\"$XDG_RUNTIME_DIR/session.new\"\n"
           "mv \"$XDG_RUNTIME_DIR/session.new\" \"$XDG_RUNTIME_DIR/session\"\n";
}

bool readSession(Compositor &compositor)
{
    std::ifstream in(compositor.runtimeDir + "/session");
    std::array<std::string, 4> lines;
    for (std::string &line : lines)
        if (!std::getline(in, line))
            return false;
    compositor.socket = lines[0];
    compositor.xDisplay = lines[1];
    compositor.xAuthority = lines[2];
    compositor.ipcSocket = lines[3];
    return true;
}

std::string sessionBusAddress(const Compositor &compositor)
{
    return "unix:path=" + compositor.runtimeDir + "/bus";
}

std::optional<std::string> sendOnSessionBus(const Compositor &compositor, const std::string &destination,
                                            const std::vector<std::string> &arguments)
{
    std::vector<std::string> command{"dbus-send", "--session", "--print-reply", "--dest=" + destination};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const RunResult result = runFromDesktopSystem(
        command, environmentWith({"DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress(compositor)}, {}),
        milliseconds(15000));
    if (result.timedOut || !result.ending.exited || result.ending.status != 0)
        return std::nullopt;
    return result.out;
}

std::string withSessionBus()
{
    return "dbus-daemon --session --nofork --address=\"$DBUS_SESSION_BUS_ADDRESS\" &\n"
           "while [ ! -S \"$XDG_RUNTIME_DIR/bus\" ]; do sleep 0.05; done\n"
           "exec \"$@\"";
}

void publishX11Scale(Compositor &compositor, double scale)
{
    const std::string resources = compositor.runtimeDir + "/resources";
    std::ofstream(resources) << "Xft.dpi: " << std::lround(96 * scale) << '\n';
    std::vector<std::string> set{"DISPLAY=" + compositor.xDisplay};
    if (!compositor.xAuthority.empty())
        set.push_back("XAUTHORITY=" + compositor.xAuthority);
    const RunResult result = runFromDesktopSystem({"xrdb", "-nocpp", "-merge", resources},
                                                  environmentWith(set, {"XAUTHORITY"}), milliseconds(15000));
    if (result.timedOut || !result.ending.exited || result.ending.status != 0)
        throw std::runtime_error("xrdb could not publish Xft.dpi: " + result.err);
    compositor.x11Scale = scale;
}

std::string whyNoCompositor() { return whyMissing({"weston", "weston-screenshooter", "Xvfb"}); }

std::string whyNoXwayland() { return whyMissing({"weston", "weston-screenshooter", "Xvfb", "Xwayland"}); }

Compositor startCompositor(int scale, bool xwayland)
{
    Compositor compositor;
    // Without a window manager, weston's window fills the X screen from its corner.
    compositor.host = std::make_unique<XServer>(startXServer(outputWidth * scale, outputHeight * scale));
    makePrivateFolders(compositor, "wayland");
    compositor.socket = "orvalen-wayland";
    const std::string config = compositor.runtimeDir + "/weston.ini";
    writeConfig(config);

    SpawnOptions options;
    options.ownGroup = true; // weston starts shell helpers of its own
    std::vector<std::string> command{"weston",
                                     "--backend=x11-backend.so",
                                     "--use-pixman",
                                     "--socket=" + compositor.socket,
                                     "--width=" + std::to_string(outputWidth),
                                     "--height=" + std::to_string(outputHeight),
                                     "--scale=" + std::to_string(scale),
                                     "--debug",
                                     "--idle-time=0",
                                     "--config=" + config};
    if (xwayland)
        command.emplace_back("--xwayland");
    compositor.process = std::make_unique<Process>(spawnFromDesktopSystem(
        command, environmentOn(compositor, {"DISPLAY=" + compositor.host->display}), options));

    // weston logs to standard error; with XWayland it names the display there.
    const std::string announcement = "xserver listening on display ";
    const fs::path socket = fs::path(compositor.runtimeDir) / compositor.socket;
    bool up = false;
    waitUntil(milliseconds(15000), [&] {
        if (xwayland && compositor.xDisplay.empty()) {
            const std::string log = readErr(compositor.process->child);
            const std::size_t at = log.find(announcement);
            const std::size_t end = at == std::string::npos ? at : log.find('\n', at);
            if (end != std::string::npos)
                compositor.xDisplay = log.substr(at + announcement.size(), end - at - announcement.size());
        }
        up = fs::exists(socket) && (!xwayland || !compositor.xDisplay.empty());
        return up || !isRunning(compositor.process->child);
    });
    if (!up)
        throw std::runtime_error("weston did not start: " + readErr(compositor.process->child));
    // The pointer goes to the output's last pixel, which weston never places a
    // new window over: a cursor drawn over the window would spoil its pixels.
    const XConnection x = connectTo(compositor.host->display);
    movePointer(x.get(), (outputWidth * scale) - 1, (outputHeight * scale) - 1);
    return compositor;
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

Image hostScreenshot(const Compositor &compositor)
{
    const XConnection x = connectTo(compositor.host->display);
    return capture(x.get(), rootWindow(x.get()));
}

Image screenshot(const Compositor &compositor)
{
    const fs::path shots = fs::path(compositor.runtimeDir) / "shots";
    std::error_code ignored;
    fs::remove_all(shots, ignored);
    fs::create_directory(shots);
    SpawnOptions options;
    options.workingDir = shots.string();
    const RunResult result = runFromDesktopSystem(
        {"weston-screenshooter"}, environmentOn(compositor, {"WAYLAND_DISPLAY=" + compositor.socket}),
        milliseconds(15000), options);
    if (result.timedOut || !result.ending.exited || result.ending.status != 0)
        return {};
    const auto png =
        std::find_if(fs::directory_iterator(shots), fs::directory_iterator(),
                     [](const fs::directory_entry &entry) { return entry.path().extension() == ".png"; });
    return png == fs::directory_iterator() ? Image{} : readPng(png->path().string());
}

} // namespace testsupport
