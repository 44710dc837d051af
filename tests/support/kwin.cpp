// Runs kwin_wayland on its X11 windowed backend in a private Xvfb, which its
// one output fills, with a private session bus, runtime folder and home. KWin
// starts the script that announces its environment once it (and its
// XWayland) is up, as it starts a session's programs.
#include "kwin.hpp"

#include "desktop_system.hpp"
#include "facts.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The script that KWin runs once it is up: it paints the background and
// announces the session.
void writeAnnounce(const std::string &path)
{
    std::ofstream out(path);
    out << "#!/bin/sh\nswaybg -c '#" << backgroundHex() << "' >/dev/null 2>&1 &\n" << announceSession();
    out.close();
    fs::permissions(path, fs::perms::owner_all);
}

// Whether KWin leaves X11 programs to scale themselves, as KWin 6 does unless
// told otherwise; KWin 5 scales their windows itself. A Plasma session then
// tells them the scale through Xft.dpi. The program (a copy of kwin_wayland)
// is asked its version once in a test program's run, in a home and runtime
// folder of its own: even --version makes KDE's settings folder, and Qt makes
// /tmp/runtime-$USER where XDG_RUNTIME_DIR is not set.
bool letsX11ProgramsScale(const std::string &kwinProgram)
{
    static const bool scalesThemselves = [&kwinProgram] {
        const ScratchDir scratch("kwin-version");
        std::vector<std::string> set = privateHome(scratch);
        set.push_back("XDG_RUNTIME_DIR=" + scratch.path.string());
        const RunResult result =
            runFromDesktopSystem({kwinProgram, "--version"}, environmentWith(set, {}), commandWait);
        // It prints "kwin 6.3.6".
        const std::string label = "kwin ";
        const std::size_t at = result.out.find(label);
        return at != std::string::npos &&
               std::strtol(result.out.c_str() + at + label.size(), nullptr, 10) >= 6;
    }();
    return scalesThemselves;
}

// Saves KWin 6's settings for its windowed output, X11-0, at the scale: KWin 6
// takes an output's scale from these, and --scale only sizes its window. KWin
// 5 reads no such file and takes --scale.
void writeOutputSettings(const ScratchDir &home, int width, int height, const std::string &scale)
{
    std::ofstream(privateConfigHome(home) / "kwinoutputconfig.json")
        << R"([{"name": "outputs", "data": [{"connectorName": "X11-0", "mode": {"width": )" << width
        << R"(, "height": )" << height << R"(, "refreshRate": 60000}, "scale": )" << scale << "}]},\n"
        << R"( {"name": "setups", "data": [{"lidClosed": false, "outputs": [{"enabled": true, "outputIndex": 0, )"
        << R"("position": {"x": 0, "y": 0}, "priority": 0}]}]}])" << '\n';
}

// Whether KWin, D-Bus, swaybg and Xvfb are installed (and Xwayland, for
// XWayland); the reason when not.
std::string whyNoKwin(bool xwayland)
{
    std::vector<std::string> programs{"kwin_wayland", "dbus-daemon", "dbus-send", "swaybg", "Xvfb"};
    if (xwayland)
        programs.insert(programs.end(), {"Xwayland", "xrdb"});
    return whyMissing(programs);
}

// Starts KWin at the given output scale (fractional ones too), with its
// XWayland when asked, and a grey background drawn by swaybg, since KWin alone
// shows black; waits until that background is on the output. Where KWin leaves
// X11 programs to scale themselves (KWin 6), it publishes Xft.dpi at the
// scale, as Plasma does.
Compositor startKwin(double scale, bool xwayland)
{
    Compositor kwin;
    const int width = static_cast<int>(std::lround(outputWidth * scale));
    const int height = static_cast<int>(std::lround(outputHeight * scale));
    // Without a window manager, KWin's window fills the X screen from its corner.
    kwin.host = std::make_unique<XServer>(startXServer(width, height));
    makePrivateFolders(kwin, "kwin");
    const std::string dir = kwin.runtimeDir;
    const std::string announce = dir + "/announce.sh";
    writeAnnounce(announce);
    // Debian gives kwin_wayland a file capability (to raise its own limits),
    // which containers may refuse to exec; a plain copy has none.
    const std::string program = dir + "/kwin_wayland";
    fs::copy_file(desktopProgramPath("kwin_wayland"), program);

    std::ostringstream scaleText;
    scaleText << scale;
    std::vector<std::string> command{"sh",
                                     "-c",
                                     withSessionBus(),
                                     "sh",
                                     program,
                                     "--x11-display",
                                     kwin.host->display,
                                     "--socket",
                                     "orvalen-kwin",
                                     "--width",
                                     std::to_string(outputWidth),
                                     "--height",
                                     std::to_string(outputHeight),
                                     "--scale",
                                     scaleText.str(),
                                     "--no-lockscreen",
                                     "--no-global-shortcuts"};
    if (xwayland)
        command.emplace_back("--xwayland");
    command.push_back(announce);
    std::vector<std::string> set = privateHome(*kwin.home);
    writeOutputSettings(*kwin.home, width, height, scaleText.str());
    set.insert(set.end(), {"XDG_RUNTIME_DIR=" + dir, "DISPLAY=" + kwin.host->display,
                           "DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress(kwin), "LIBGL_ALWAYS_SOFTWARE=1",
                           asanOptionsWithoutLeakCheck()});
    SpawnOptions options;
    options.ownGroup = true; // the bus, XWayland and swaybg go with KWin
    kwin.process = std::make_unique<Process>(spawnFromDesktopSystem(
        command, environmentWith(set, {"WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER"}), options));

    waitForBackground(kwin, hostScreenshot, milliseconds(30000), "KWin");
    if (xwayland && letsX11ProgramsScale(program))
        publishX11Scale(kwin, scale);
    return kwin;
}

// The scale that KWin gave its output, from its support information; 0 when
// it did not say.
double kwinOutputScale(const Compositor &kwin)
{
    const std::optional<std::string> reply =
        sendOnSessionBus(kwin, "org.kde.KWin", {"/KWin", "org.kde.KWin.supportInformation"});
    if (!reply)
        return 0;
    // Each output's section has a line "Scale: 1.5".
    const std::string label = "\nScale: ";
    const std::size_t at = reply->find(label);
    return at == std::string::npos ? 0 : std::strtod(reply->c_str() + at + label.size(), nullptr);
}

// Asks KWin to close the windows of the process, through a script; whether
// KWin took it.
bool kwinClose(const Compositor &kwin, pid_t pid)
{
    // KWin 6 lists windows with windowList, KWin 5 with clientList.
    const std::string pidText = std::to_string(pid);
    const std::string script = kwin.runtimeDir + "/close-" + pidText + ".js";
    std::ofstream(script) << "const windows = workspace.windowList ? workspace.windowList() : "
                             "workspace.clientList();\n"
                             "for (const w of windows) { if (w.pid === "
                          << pidText << ") w.closeWindow(); }\n";
    return sendOnSessionBus(kwin, "org.kde.KWin",
                            {"/Scripting", "org.kde.kwin.Scripting.loadScript", "string:" + script,
                             "string:orvalen-close-" + pidText}) &&
           sendOnSessionBus(kwin, "org.kde.KWin", {"/Scripting", "org.kde.kwin.Scripting.start"});
}

} // namespace

Desktop kwinDesktop()
{
    Desktop kwin;
    kwin.name = "KWin";
    kwin.identifier = "KWin";
    kwin.packages = {"kwin-wayland", "dbus", "swaybg", "xvfb"};
    kwin.whyNot = whyNoKwin;
    kwin.start = startKwin;
    kwin.shoot = hostScreenshot;
    kwin.closeWayland = kwinClose;
    kwin.closeX11 = kwinClose;
    kwin.outputScale = kwinOutputScale;
    kwin.placement = Placement::framed;
    kwin.scales = {1, 1.5, 2};
    return kwin;
}

} // namespace testsupport
