// Runs cage on wlroots' headless backend with the pixman renderer, in a
// private runtime folder. Its application is a small script that announces
// cage's environment, then runs orvalen and keeps its standard error and exit
// status, which cage's own log and exit would otherwise hide.
#include "cage.hpp"

#include "desktop_system.hpp"
#include "facts.hpp"
#include "orvalen.hpp"
#include "unprivileged.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The script that cage runs: it announces the session, runs orvalen from the runtime folder with the
// arguments, and writes its exit status to "status" once it has ended. For the X11 build it hides Wayland, as
// the usual build's GLFW 3.4 would otherwise take it.
void writeApplication(const std::string &path, bool native)
{
    std::ofstream out(path);
    out << "#!/bin/sh\n"
           "dir=$XDG_RUNTIME_DIR\n"
        << announceSession();
    out << (native ? "export LD_LIBRARY_PATH=\"$dir/glfw\"\n" : "unset WAYLAND_DISPLAY\n");
    out << "\"$dir/orvalen\" \"$@\" 2>\"$dir/err\"\n"
           "echo $? >\"$dir/status.new\"\n"
           "mv \"$dir/status.new\" \"$dir/status\"\n";
    out.close();
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                              fs::perms::group_exec | fs::perms::others_exec);
}

} // namespace

std::string whyNoCage(bool xwayland)
{
    std::vector<std::string> programs{"cage", "grim"};
    if (xwayland)
        programs.emplace_back("Xwayland");
    if (std::string why = whyMissing(programs); !why.empty())
        return why;
    // The copy of the emulator that cage runs still needs the emulated system
    // and the program where they are, in the build tree, which may be root's
    // alone.
    const std::vector<std::string> emulated = emulatorFiles();
    if (emulated.empty())
        return {};
    std::vector<std::string> paths{ORVALEN_BINARY};
    paths.insert(paths.end(), emulated.begin(), emulated.end());
    for (const std::string &path : paths) {
        const RunResult result = runFromDesktopSystem(unprivileged({"test", "-r", path}, {}),
                                                      environmentWith({}, {}), milliseconds(5000));
        if (result.timedOut || !result.ending.exited || result.ending.status != 0)
            return "cage runs its application as nobody, who cannot read " + path;
    }
    return {};
}

Compositor startCage(const std::vector<std::string> &command, bool native, const std::string &libraryDir)
{
    Compositor cage;
    makePrivateFolders(cage, "cage");
    const std::string dir = cage.runtimeDir;
    const std::string application = dir + "/application.sh";
    writeApplication(application, native);
    // Copies that nobody can reach: the build tree may be in root's home.
    std::vector<std::string> owned{dir, application, dir + "/orvalen"};
    fs::copy_file(command.front(), dir + "/orvalen");
    if (native) {
        fs::create_directory(dir + "/glfw");
        owned.push_back(dir + "/glfw");
        for (const auto &entry : fs::directory_iterator(libraryDir)) {
            const std::string copy = dir + "/glfw/" + entry.path().filename().string();
            fs::copy(entry.path(), copy, fs::copy_options::copy_symlinks);
            owned.push_back(copy);
        }
    }

    std::vector<std::string> cageCommand{"cage", "--", application};
    cageCommand.insert(cageCommand.end(), command.begin() + 1, command.end());
    // Mesa keeps its shader cache in XDG_CACHE_HOME, and without it in the
    // home that the password database names, not in HOME: the user's own.
    SpawnOptions options;
    options.ownGroup = true; // cage's application and XWayland go with it
    cage.process = std::make_unique<Process>(spawnFromDesktopSystem(
        unprivileged(cageCommand, owned),
        environmentWith({"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "XDG_CACHE_HOME=" + dir,
                         "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                         "LIBGL_ALWAYS_SOFTWARE=1", asanOptionsWithoutLeakCheck()},
                        {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "LD_LIBRARY_PATH"}),
        options));

    bool up = false;
    waitUntil(commandWait, [&] {
        up = readSession(cage);
        return up || !isRunning(cage.process->child);
    });
    if (!up)
        throw std::runtime_error("cage did not start: " + readErr(cage.process->child));
    return cage;
}

std::optional<KioskEnding> kioskEnding(const Compositor &cage)
{
    std::ifstream status(cage.runtimeDir + "/status");
    KioskEnding ending;
    if (!(status >> ending.status))
        return std::nullopt;
    const std::ifstream err(cage.runtimeDir + "/err");
    std::ostringstream text;
    text << err.rdbuf();
    ending.err = text.str();
    return ending;
}

} // namespace testsupport
