// Starts Xvfb on a display number of its own choosing and reads that number back.
#include "xserver.hpp"

#include "desktop_system.hpp"
#include "facts.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// Reads the display number Xvfb writes once it is ready, within a timeout.
std::string readDisplayNumber(int fd, milliseconds timeout)
{
    std::string number;
    bool complete = false;
    waitUntil(
        timeout,
        [&] {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                return false;
            char c = 0;
            if (read(fd, &c, 1) != 1)
                return true; // Xvfb closed the pipe without a number
            complete = c == '\n';
            if (!complete)
                number += c;
            return complete;
        },
        milliseconds(0));
    return complete ? number : std::string();
}

// Whether the process has gone: no longer there, or ended and not yet reaped
// (a zombie, whose parent may be a shell that never reaps it).
bool hasGone(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

} // namespace

XServer::~XServer()
{
    process.reset();
    if (!display.empty())
        removeStaleDisplay(display);
}

void removeStaleDisplay(const std::string &display)
{
    const std::string number = display.substr(display.find(':') + 1);
    const std::string lock = "/tmp/.X" + number + "-lock";
    std::ifstream in(lock);
    long pid = 0;
    if (!(in >> pid) || pid <= 0)
        return;
    // An XWayland that outlives its compositor a moment ends once it sees the
    // compositor gone.
    if (!waitUntil(milliseconds(3000), [pid] { return hasGone(static_cast<pid_t>(pid)); }))
        return;
    unlink(lock.c_str());
    unlink(("/tmp/.X11-unix/X" + number).c_str());
}

namespace {

// Starts the Xvfb of the command from the desktop system, with the binds
// (bubblewrap's arguments) that it needs there.
XServer startXvfb(std::vector<std::string> command, const std::vector<std::string> &binds, int width,
                  int height, const std::vector<std::string> &options)
{
    std::array<int, 2> fds{};
    if (pipe2(fds.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    command.insert(command.end(), {"-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                   "tcp", "-noreset"});
    command.insert(command.end(), options.begin(), options.end());
    XServer server;
    try {
        server.scratch = std::make_unique<ScratchDir>("xserver");
        // Its GLX loads its own system's Mesa drivers, whatever LIBGL_DRIVERS_PATH
        // names for the program (the root's, where a cross build runs natively).
        const std::vector<std::string> env =
            environmentWith(privateHome(*server.scratch), {"LIBGL_DRIVERS_PATH"});
        server.process =
            std::make_unique<Process>(spawnFromDesktopSystem(command, env, {{fds[1]}, {}, false}, binds));
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);
    const std::string number = readDisplayNumber(fds[0], commandWait);
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: " + readErr(server.process->child));
    server.display = ":" + number;
    return server;
}

} // namespace

XServer startXServer(int width, int height, const std::vector<std::string> &options)
{
#ifdef ORVALEN_OWN_XSERVER
    // Xvfb runs /usr/bin/xkbcomp, which becomes the root's, under the emulator.
    return startXvfb({ORVALEN_OWN_XSERVER}, {"--ro-bind", ORVALEN_OWN_XKBCOMP, "/usr/bin/xkbcomp"}, width,
                     height, options);
#else
    return startMachineXServer(width, height, options);
#endif
}

XServer startMachineXServer(int width, int height, const std::vector<std::string> &options)
{
    return startXvfb({"Xvfb"}, {}, width, height, options);
}

std::vector<std::string> x11Environment(const XServer &server)
{
    std::vector<std::string> set = privateHome(*server.scratch);
    set.insert(set.end(),
               {"DISPLAY=" + server.display, "XDG_SESSION_TYPE=x11", asanOptionsWithoutLeakCheck()});
    return environmentWith(set, {"WAYLAND_DISPLAY"});
}

} // namespace testsupport
