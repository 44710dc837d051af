// Starts Xvfb on a display number of its own choosing and reads that number back.
#include "xserver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace testsupport {

namespace {

// Reads the display number Xvfb writes once it is ready, within a timeout.
std::string readDisplayNumber(int fd, milliseconds timeout)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char c = 0;
        if (read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return number;
        number += c;
    }
    return {};
}

} // namespace

XServer startXServer(int width, int height, const std::vector<std::string> &options)
{
    std::array<int, 2> fds{};
    if (pipe2(fds.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> command{
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    command.insert(command.end(), options.begin(), options.end());
    XServer server;
    try {
        server.scratch = std::make_unique<ScratchDir>("xserver");
        server.process = std::make_unique<Process>(
            spawn(command, environmentWith(privateHome(*server.scratch), {}), {{fds[1]}, {}, false}));
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);
    const std::string number = readDisplayNumber(fds[0], milliseconds(15000));
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: " + readErr(server.process->child));
    server.display = ":" + number;
    return server;
}

std::vector<std::string> x11Environment(const XServer &server)
{
    std::vector<std::string> set = privateHome(*server.scratch);
    set.insert(set.end(),
               {"DISPLAY=" + server.display, "XDG_SESSION_TYPE=x11", asanOptionsWithoutLeakCheck()});
    return environmentWith(set, {"WAYLAND_DISPLAY"});
}

} // namespace testsupport
