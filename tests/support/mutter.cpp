// Runs mutter --nested on its X11 backend in a private Xvfb, which its one
// monitor fills. The monitor's size and scale come from mutter's debug
// variables for nested monitors; XWayland's display is read from mutter's log,
// and its cookie file from the runtime folder, where mutter writes it.
#include "mutter.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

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

// Publishes Xft.dpi on mutter's XWayland, through xrdb with the cookie.
void publishDpi(const Compositor &mutter, int dpi)
{
    const std::string resources = mutter.runtimeDir + "/resources";
    std::ofstream(resources) << "Xft.dpi: " << dpi << '\n';
    const RunResult result =
        run({"xrdb", "-nocpp", "-merge", resources},
            environmentWith({"DISPLAY=" + mutter.xDisplay, "XAUTHORITY=" + mutter.xAuthority}, {}),
            milliseconds(15000));
    if (result.timedOut || !result.ending.exited || result.ending.status != 0)
        throw std::runtime_error("xrdb could not publish Xft.dpi: " + result.err);
}

} // namespace

std::string whyNoMutter(bool xwayland)
{
    const std::array<const char *, 6> programs{"mutter", "dbus-daemon", "xdotool",
                                               "Xvfb",   "Xwayland",    "xrdb"};
    const auto *end = programs.begin() + (xwayland ? 6 : 4);
    const auto *missing = std::find_if(programs.begin(), end, [](const char *p) { return !isOnPath(p); });
    if (missing == end)
        return {};
    return std::string(*missing) + " is not installed (scripts/install-deps.sh installs it on Debian)";
}

Compositor startMutter(int scale, bool xwayland)
{
    Compositor mutter;
    const int width = mutterOutputWidth * scale;
    const int height = mutterOutputHeight * scale;
    // Without a window manager, mutter's window fills the X screen from its corner.
    mutter.host = std::make_unique<XServer>(startXServer(width, height));
    makePrivateFolders(mutter, "mutter");
    mutter.socket = "orvalen-mutter";

    std::vector<std::string> command{
        "sh",     "-c",       withSessionBus(), "sh",
        "mutter", "--nested", "--wayland",      "--wayland-display=" + mutter.socket};
    if (!xwayland)
        command.emplace_back("--no-x11");
    std::vector<std::string> set = privateHome(*mutter.home);
    set.insert(set.end(),
               {"XDG_RUNTIME_DIR=" + mutter.runtimeDir, "DISPLAY=" + mutter.host->display,
                "DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress(mutter),
                "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(width) + "x" + std::to_string(height),
                "MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + std::to_string(scale), "LIBGL_ALWAYS_SOFTWARE=1",
                asanOptionsWithoutLeakCheck()});
    SpawnOptions options;
    options.ownGroup = true; // the bus and XWayland go with mutter
    mutter.process = std::make_unique<Process>(
        spawn(command, environmentWith(set, {"WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER"}), options));

    // mutter logs "Using public X11 display :N" once its XWayland is set up.
    const std::string announcement = "Using public X11 display ";
    const fs::path socket = fs::path(mutter.runtimeDir) / mutter.socket;
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(30000);
    for (;;) {
        if (xwayland && mutter.xDisplay.empty()) {
            const std::string log = readErr(mutter.process->child) + readOut(mutter.process->child);
            const std::size_t at = log.find(announcement);
            const std::size_t end =
                at == std::string::npos ? at : log.find_first_of(", \n", at + announcement.size());
            if (end != std::string::npos)
                mutter.xDisplay = log.substr(at + announcement.size(), end - at - announcement.size());
        }
        if (xwayland && mutter.xAuthority.empty())
            mutter.xAuthority = cookieFile(mutter);
        if (fs::exists(socket) && (!xwayland || (!mutter.xDisplay.empty() && !mutter.xAuthority.empty()))) {
            if (xwayland)
                publishDpi(mutter, 96 * scale);
            return mutter;
        }
        if (std::chrono::steady_clock::now() >= deadline || !isRunning(mutter.process->child))
            throw std::runtime_error("mutter did not start: " + readErr(mutter.process->child));
        std::this_thread::sleep_for(milliseconds(50));
    }
}

bool mutterClose(const Compositor &mutter)
{
    // The pointer rests on mutter's window, which the screen's keyboard focus
    // follows without a window manager on the Xvfb.
    const RunResult result =
        run({"xdotool", "key", "--clearmodifiers", "alt+F4"},
            environmentWith({"DISPLAY=" + mutter.host->display}, {"XAUTHORITY"}), milliseconds(15000));
    return !result.timedOut && result.ending.exited && result.ending.status == 0;
}

} // namespace testsupport
