// Runs weston with the pixman renderer on its X11 backend, in a private Xvfb
// that its one output fills. Screenshots come from weston-screenshooter, which
// weston serves only when started with --debug, and which writes a PNG into its
// working folder.
#include "weston.hpp"

#include "desktop_system.hpp"
#include "facts.hpp"
#include "png.hpp"
#include "window_probe.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// A weston.ini that keeps the output plain and still: no panel, the flat grey
// background, and no fading or zooming animation to catch a window halfway
// through.
void writeConfig(const std::string &path)
{
    std::ofstream out(path);
    out << "[core]\nidle-time=0\n\n"
           "[shell]\npanel-position=none\nbackground-color=0xff"
        << backgroundHex() << "\nlocking=false\n"
        << "animation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n";
}

// Whether weston, its screenshooter and Xvfb are installed (and Xwayland, for
// XWayland); the reason when not.
std::string whyNoWeston(bool xwayland)
{
    std::vector<std::string> programs{"weston", "weston-screenshooter", "Xvfb"};
    if (xwayland)
        programs.emplace_back("Xwayland");
    return whyMissing(programs);
}

// Starts weston at the given whole output scale (weston takes no fractional
// one), and waits for its socket. Its output is a window on a private Xvfb,
// whose pointer and keyboard give it a seat, as every desktop has: GLFW 3.4.0
// crashes on a compositor without one, such as weston's headless backend. With
// xwayland, weston also serves X clients through XWayland, which it starts
// when the first one connects; its display is read from weston's log.
Compositor startWeston(double scale, bool xwayland)
{
    const int wholeScale = static_cast<int>(scale);
    if (wholeScale != scale || wholeScale < 1)
        throw std::invalid_argument("weston takes only a whole output scale");
    Compositor compositor;
    // Without a window manager, weston's window fills the X screen from its corner.
    compositor.host =
        std::make_unique<XServer>(startXServer(outputWidth * wholeScale, outputHeight * wholeScale));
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
                                     "--scale=" + std::to_string(wholeScale),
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
    waitUntil(commandWait, [&] {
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
    movePointer(x.get(), (outputWidth * wholeScale) - 1, (outputHeight * wholeScale) - 1);
    return compositor;
}

// Takes a screenshot of weston's whole output, in output pixels; empty when none came.
Image westonScreenshot(const Compositor &compositor)
{
    const fs::path shots = fs::path(compositor.runtimeDir) / "shots";
    std::error_code ignored;
    fs::remove_all(shots, ignored);
    fs::create_directory(shots);
    SpawnOptions options;
    options.workingDir = shots.string();
    const RunResult result = runFromDesktopSystem(
        {"weston-screenshooter"}, environmentOn(compositor, {"WAYLAND_DISPLAY=" + compositor.socket}),
        commandWait, options);
    if (result.timedOut || !result.ending.exited || result.ending.status != 0)
        return {};
    const auto png =
        std::find_if(fs::directory_iterator(shots), fs::directory_iterator(),
                     [](const fs::directory_entry &entry) { return entry.path().extension() == ".png"; });
    return png == fs::directory_iterator() ? Image{} : readPng(png->path().string());
}

} // namespace

Desktop westonDesktop()
{
    Desktop weston;
    weston.name = "weston";
    weston.identifier = "Weston";
    weston.packages = {"weston", "xvfb"};
    weston.whyNot = whyNoWeston;
    weston.start = startWeston;
    weston.shoot = westonScreenshot;
    weston.closeX11 = closeThroughXwayland; // it has no close command for Wayland windows
    weston.placement = Placement::framed;
    weston.leavesTitleBarsToClients = true;
    weston.scales = {1, 2}; // it takes no fractional scale
    return weston;
}

} // namespace testsupport
