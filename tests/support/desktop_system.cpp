// Finds the private desktop system in the build tree and wraps commands in
// bubblewrap to run from it.
#include "desktop_system.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The folder that scripts/make-desktop-system.sh makes the system in; empty
// when the build takes the programs from PATH (ORVALEN_HOST_TOOLS).
std::string systemDir() { return ORVALEN_DESKTOP_SYSTEM; }

// What the script said when it could not make or enter the system; empty
// otherwise.
std::string whyNoSystem()
{
    if (systemDir().empty())
        return {};
    std::ifstream in(systemDir() + "/why");
    std::string why;
    std::getline(in, why);
    return why;
}

// The system's root, when it has been made and can be entered here; empty
// otherwise. One made outside a chroot stays in the build tree while the
// clone is used inside one, where the script's reason says why it is left.
std::string systemRoot()
{
    if (systemDir().empty() || !whyNoSystem().empty())
        return {};
    const std::string root = systemDir() + "/root";
    return access((root + "/usr/bin").c_str(), X_OK) == 0 ? root : std::string();
}

// The Debian package that brings a program that the tests run.
std::string debianPackageOf(const std::string &program)
{
    static const std::map<std::string, std::string> packages{
        {"Xvfb", "xvfb"},
        {"Xwayland", "xwayland"},
        {"xrdb", "x11-xserver-utils"},
        {"xhost", "x11-xserver-utils"},
        {"xrandr", "x11-xserver-utils"},
        {"weston-screenshooter", "weston"},
        {"swaymsg", "sway"},
        {"kwin_wayland", "kwin-wayland"},
        {"dbus-daemon", "dbus"},
        {"dbus-send", "dbus"},
        {"gst-launch-1.0", "gstreamer1.0-tools"},
        {"man", "man-db"},
    };
    const auto found = packages.find(program);
    return found == packages.end() ? program : found->second;
}

// bubblewrap's arguments for /tmp in the system: this machine's, with a
// folder of the program's own at /tmp/.X11-unix. Where this machine's /tmp
// has no .X11-unix (a container that no systemd-tmpfiles set up), the folder
// could only be made on that /tmp, for its other users too, and an X server
// there would then take it for its own: the system gets a /tmp of its own
// instead, with the test's folders in it, which are all
// /tmp/orvalen-* (scratch.hpp). X clients still reach its servers through
// their abstract sockets.
std::vector<std::string> tmpArguments()
{
    std::error_code error;
    if (fs::exists("/tmp/.X11-unix", error))
        return {"--bind", "/tmp", "/tmp", "--perms", "1777", "--tmpfs", "/tmp/.X11-unix"};
    std::vector<std::string> args{"--perms", "1777", "--tmpfs", "/tmp",
                                  "--perms", "1777", "--dir",   "/tmp/.X11-unix"};
    for (const fs::directory_entry &entry : fs::directory_iterator("/tmp", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("orvalen-", 0) == 0 && entry.is_directory(error))
            // Another case's folder may be gone by the time bubblewrap binds it.
            args.insert(args.end(), {"--bind-try", entry.path().string(), entry.path().string()});
    }
    return args;
}

} // namespace

std::vector<std::string> inDesktopSystem(std::vector<std::string> argv, const std::vector<std::string> &binds)
{
    const std::string root = systemRoot();
    if (root.empty())
        return argv;
    // /proc is this one's, bound, since a new one needs a PID namespace, which
    // would give the X servers' lock files PIDs that mean nothing here.
    // /tmp/.X11-unix is a folder of the program's own, owned by the user:
    // the user namespace shows this one's root-owned folder as nobody's, and
    // wlroots refuses to put XWayland's sockets in a folder that is neither
    // root's nor its own. X clients out here reach the servers in there
    // through their abstract sockets, which the shared network namespace
    // holds. Those sockets also keep the display numbers apart: Xvfb
    // -displayfd writes no /tmp/.XN-lock file, and takes the first number
    // whose socket is free; only XWayland writes lock files.
    std::vector<std::string> command{"bwrap",       "--bind",    root,         "/",         "--dev-bind",
                                     "/dev",        "/dev",      "--bind",     "/proc",     "/proc",
                                     "--ro-bind",   "/sys",      "/sys",       "--ro-bind", "/etc/passwd",
                                     "/etc/passwd", "--ro-bind", "/etc/group", "/etc/group"};
    const std::vector<std::string> tmp = tmpArguments();
    command.insert(command.end(), tmp.begin(), tmp.end());
    for (const std::string &tree : {std::string(ORVALEN_SOURCE_DIR), std::string(ORVALEN_BINARY_DIR)})
        command.insert(command.end(), {"--ro-bind", tree, tree});
    command.insert(command.end(), binds.begin(), binds.end());
    command.emplace_back("--");
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

Child spawnFromDesktopSystem(std::vector<std::string> argv, std::vector<std::string> env,
                             SpawnOptions options, const std::vector<std::string> &binds)
{
    options.ownGroup = true;
    return spawn(inDesktopSystem(std::move(argv), binds), std::move(env), options);
}

RunResult runFromDesktopSystem(std::vector<std::string> argv, std::vector<std::string> env,
                               milliseconds timeout, SpawnOptions options)
{
    options.ownGroup = true;
    return run(inDesktopSystem(std::move(argv)), std::move(env), timeout, options);
}

pid_t programPid(const Child &child)
{
    pid_t pid = child.pid;
    for (;;) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name != "bwrap")
            return pid;
        // bubblewrap's processes each have one child: the next one down.
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t next = 0;
        if (!(children >> next) || next <= 0)
            return pid;
        pid = next;
    }
}

std::string desktopProgramPath(const std::string &name)
{
    const std::string root = systemRoot();
    if (root.empty())
        return findOnPath(name);
    for (const char *dir : {"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/"}) {
        std::string path = root;
        path.append(dir).append(name);
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

std::string whyMissing(const std::vector<std::string> &programs)
{
    const auto missing = std::find_if(programs.begin(), programs.end(),
                                      [](const std::string &p) { return desktopProgramPath(p).empty(); });
    if (missing == programs.end())
        return {};
    const std::string notInstalled =
        *missing + " is not installed (Debian package " + debianPackageOf(*missing) + ")";
    if (systemRoot().empty()) {
        if (systemDir().empty())
            return notInstalled + ", and the build takes the tests' programs from PATH (ORVALEN_HOST_TOOLS)";
        if (const std::string why = whyNoSystem(); !why.empty())
            return notInstalled + ", and there is no private desktop system to take it from: " + why;
        return notInstalled +
               "; on Debian 12, 13 and testing, scripts/test.sh makes a private system that has it";
    }
    return *missing + " is not in the private desktop system (scripts/make-desktop-system.sh)";
}

} // namespace testsupport
