// Holds back standard error on POSIX systems: file descriptor 2 points into a
// pipe while the call runs, and back where it pointed afterwards.
#include "stderr_hold.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>

std::string withStderrHeld(const std::function<void()> &call)
{
    (void)std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    std::array<int, 2> pipeEnds{};
    // Non-blocking, so that a library that writes more than the pipe holds loses
    // the rest instead of waiting for a reader that comes only after it returns.
    if (saved < 0 || pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        if (saved >= 0)
            (void)close(saved);
        call();
        return {};
    }
    (void)dup2(pipeEnds[1], STDERR_FILENO);
    (void)close(pipeEnds[1]);
    call();
    (void)std::fflush(stderr);
    (void)dup2(saved, STDERR_FILENO);
    (void)close(saved);

    std::string held;
    std::array<char, 512> chunk{};
    for (ssize_t n = 0; (n = read(pipeEnds[0], chunk.data(), chunk.size())) > 0;)
        held.append(chunk.data(), static_cast<std::size_t>(n));
    (void)close(pipeEnds[0]);
    return held;
}
