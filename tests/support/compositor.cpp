// Runs weston headless with the pixman renderer. Screenshots come from
// weston-screenshooter, which weston serves only when started with --debug, and
// which writes a PNG into its working folder.
#include "compositor.hpp"

#include "png.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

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

// The environment for anything started on the compositor, weston included: its
// runtime folder and the private home, no X display, and the given settings.
std::vector<std::string> environmentOn(const Compositor &compositor, std::vector<std::string> set)
{
    std::vector<std::string> all = privateHome(*compositor.home);
    all.push_back("XDG_RUNTIME_DIR=" + compositor.runtimeDir);
    all.insert(all.end(), set.begin(), set.end());
    return environmentWith(all, {"DISPLAY", "WAYLAND_DISPLAY"});
}

} // namespace

Compositor::~Compositor()
{
    process.reset();
    if (!runtimeDir.empty()) {
        std::error_code ignored;
        fs::remove_all(runtimeDir, ignored);
    }
}

std::string whyNoCompositor()
{
    const std::array<const char *, 2> programs{"weston", "weston-screenshooter"};
    const auto *missing =
        std::find_if(programs.begin(), programs.end(), [](const char *p) { return !isOnPath(p); });
    if (missing == programs.end())
        return {};
    return std::string(*missing) + " is not installed (scripts/install-deps.sh installs it on Debian)";
}

Compositor startCompositor(int scale)
{
    Compositor compositor;
    compositor.home = std::make_unique<ScratchDir>("wayland-home");
    std::string dir = "/tmp/orvalen-wayland-XXXXXX"; // mkdtemp makes it 0700
    if (mkdtemp(dir.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    compositor.runtimeDir = dir;
    compositor.socket = "orvalen-wayland";
    const std::string config = compositor.runtimeDir + "/weston.ini";
    writeConfig(config);

    SpawnOptions options;
    options.ownGroup = true; // weston starts shell helpers of its own
    compositor.process = std::make_unique<Process>(
        spawn({"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + compositor.socket,
               "--width=1280", "--height=960", "--scale=" + std::to_string(scale), "--debug", "--idle-time=0",
               "--config=" + config},
              environmentOn(compositor, {}), options));

    const fs::path socket = fs::path(compositor.runtimeDir) / compositor.socket;
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(15000);
    while (!fs::exists(socket)) {
        if (std::chrono::steady_clock::now() >= deadline || !isRunning(compositor.process->child))
            throw std::runtime_error("weston did not start: " + readErr(compositor.process->child));
        std::this_thread::sleep_for(milliseconds(20));
    }
    return compositor;
}

std::vector<std::string> waylandEnvironment(const Compositor &compositor, const std::string &libraryDir)
{
    return environmentOn(compositor, {"WAYLAND_DISPLAY=" + compositor.socket, "XDG_SESSION_TYPE=wayland",
                                      "LIBGL_ALWAYS_SOFTWARE=1", "LD_LIBRARY_PATH=" + libraryDir,
                                      asanOptionsWithoutLeakCheck()});
}

Image screenshot(const Compositor &compositor)
{
    const fs::path shots = fs::path(compositor.runtimeDir) / "shots";
    std::error_code ignored;
    fs::remove_all(shots, ignored);
    fs::create_directory(shots);
    SpawnOptions options;
    options.workingDir = shots.string();
    const RunResult result =
        run({"weston-screenshooter"}, environmentOn(compositor, {"WAYLAND_DISPLAY=" + compositor.socket}),
            milliseconds(15000), options);
    if (result.timedOut || !result.ending.exited || result.ending.status != 0)
        return {};
    const auto png =
        std::find_if(fs::directory_iterator(shots), fs::directory_iterator(),
                     [](const fs::directory_entry &entry) { return entry.path().extension() == ".png"; });
    return png == fs::directory_iterator() ? Image{} : readPng(png->path().string());
}

} // namespace testsupport
