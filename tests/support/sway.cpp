// Runs sway on wlroots' headless backend with the pixman renderer, in a
// private runtime folder. sway's own environment (its Wayland and IPC sockets,
// XWayland's display) is learnt from a command in its config, which writes it
// to a file there once sway is up.
#include "sway.hpp"

#include "desktop_system.hpp"
#include "facts.hpp"
#include "png.hpp"
#include "unprivileged.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// A config that keeps the output plain and still: no bar, no borders, a flat
// grey background, and XWayland only when asked for. At start it runs the
// script at announce, which tells the test sway's environment. The grey is an
// image of the output's size rather than a solid colour: swaybg draws a solid
// colour as one pixel that sway scales up, and wlroots 0.18's pixman renderer
// blurs that pixel into a vignette at fractional scales.
void writeConfig(const std::string &path, const std::string &announce, double scale, SwayLayout layout,
                 bool xwayland)
{
    const int width = static_cast<int>(std::lround(outputWidth * scale));
    const int height = static_cast<int>(std::lround(outputHeight * scale));
    const std::string grey = fs::path(path).parent_path() / "background.png";
    Image image{width, height, {}};
    image.pixels.assign(static_cast<std::size_t>(width) * height,
                        Rgba{backgroundGrey, backgroundGrey, backgroundGrey, 255});
    if (!writePng(image, grey))
        throw std::runtime_error("cannot write " + grey);
    std::ofstream out(path);
    out << "output HEADLESS-1 mode " << width << 'x' << height << " scale " << scale << " bg " << grey
        << " stretch\n"
           "default_border none\ndefault_floating_border none\nfocus_follows_mouse no\n";
    if (layout == SwayLayout::floating)
        out << "for_window [title=\"Orvalen\"] floating enable\n";
    out << "xwayland " << (xwayland ? "enable" : "disable") << "\nexec sh " << announce << '\n';
}

// The script that sway runs at start: with XWayland it first lets the test's
// user in, then it announces the session.
void writeAnnounce(const std::string &path, bool xwayland)
{
    std::ofstream out(path);
    if (xwayland)
        out << "xhost \"+si:localuser:$ORVALEN_TEST_USER\" >/dev/null || exit 1\n";
    out << announceSession({"SWAYSOCK"});
}

// The name of the user the test runs as, for xhost.
std::string userName()
{
    const RunResult result = run({"id", "-un"}, environmentWith({}, {}), milliseconds(5000));
    std::string name = result.out;
    name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
    return name;
}

// The environment for swaymsg: sway's sockets and runtime folder, no X
// display. Its command socket is the first of its own announced variables.
std::vector<std::string> clientEnvironment(const Compositor &compositor)
{
    return environmentWith({"XDG_RUNTIME_DIR=" + compositor.runtimeDir,
                            "WAYLAND_DISPLAY=" + compositor.socket,
                            "SWAYSOCK=" + announcedOwn(compositor, 0)},
                           {"DISPLAY"});
}

// Whether sway, swaymsg and grim are installed (and xhost, for XWayland); the
// reason when not.
std::string whyNoSway(bool xwayland)
{
    std::vector<std::string> programs{"sway", "swaymsg", "grim"};
    if (xwayland)
        programs.insert(programs.end(), {"Xwayland", "xhost"});
    return whyMissing(programs);
}

// Starts sway headless with the pixman renderer at the given output scale
// (fractional ones too), and waits until its background is on the output. sway
// will not run as root, so a root test runs it as nobody; with xwayland, its
// XWayland is told to let the test's own user in, as it admits only sway's.
Compositor startSway(double scale, SwayLayout layout, bool xwayland)
{
    Compositor sway;
    makePrivateFolders(sway, "sway");
    const std::string dir = sway.runtimeDir;
    const std::string config = dir + "/config";
    const std::string announce = dir + "/announce.sh";
    writeConfig(config, announce, scale, layout, xwayland);
    writeAnnounce(announce, xwayland);

    // sway refuses to run as root. Mesa's shader cache (XWayland's) goes to
    // XDG_CACHE_HOME, or else to the password database's home, not to HOME.
    const std::vector<std::string> command = unprivileged({"sway", "-c", config}, {dir, config, announce});
    SpawnOptions options;
    options.ownGroup = true; // sway starts swaybg, its commands and XWayland
    sway.process = std::make_unique<Process>(spawnFromDesktopSystem(
        command,
        environmentWith({"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "XDG_CACHE_HOME=" + dir,
                         "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                         "ORVALEN_TEST_USER=" + userName()},
                        {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_CONFIG_HOME"}),
        options));

    waitForBackground(sway, grimScreenshot, commandWait, "sway");
    return sway;
}

Compositor startTiled(double scale, bool xwayland) { return startSway(scale, SwayLayout::tiled, xwayland); }
Compositor startFloating(double scale, bool xwayland)
{
    return startSway(scale, SwayLayout::floating, xwayland);
}

// Asks sway to close the windows of the process, as a user's kill binding
// does; whether sway took the command.
bool swayClose(const Compositor &sway, pid_t pid)
{
    const RunResult result = runFromDesktopSystem({"swaymsg", "[pid=" + std::to_string(pid) + "] kill"},
                                                  clientEnvironment(sway), commandWait);
    return !result.timedOut && result.ending.exited && result.ending.status == 0;
}

} // namespace

Desktop swayDesktop(SwayLayout layout)
{
    Desktop sway;
    const bool tiled = layout == SwayLayout::tiled;
    sway.name = tiled ? "sway tiled" : "sway floating";
    sway.identifier = tiled ? "SwayTiled" : "SwayFloating";
    sway.packages = {"sway", "swaybg", "grim"};
    sway.whyNot = whyNoSway;
    sway.start = tiled ? startTiled : startFloating;
    sway.shoot = grimScreenshot;
    sway.closeWayland = swayClose;
    sway.closeX11 = swayClose;
    sway.placement = tiled ? Placement::tiled : Placement::floating;
    sway.scales = {1, 1.5, 2};
    return sway;
}

} // namespace testsupport
