// Guards on fork and PR_SET_PDEATHSIG. Between fork and exec or exit, the
// guard calls only async-signal-safe functions.
#include "guard.hpp"

#include <fcntl.h>
#include <linux/prctl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

namespace testsupport {

namespace {

// Forks a guard, which returns from here only once this process has ended;
// the caller (this process) gets the guard's id, or -1.
pid_t forkGuard()
{
    const pid_t parent = getpid();
    // SIGTERM stays blocked in the guard until it waits for it, so that one
    // sent early is not lost.
    sigset_t term{};
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t before{};
    sigprocmask(SIG_BLOCK, &term, &before);
    const pid_t guard = fork();
    if (guard != 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return guard;
    }
    for (const int ignored : {SIGINT, SIGHUP, SIGQUIT})
        static_cast<void>(std::signal(ignored, SIG_IGN));
    // None of this process's descriptors: a pipe's write end held here would
    // keep its reader from ever seeing the end, and an X connection its server
    // from seeing the client gone.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0)
        for (int fd = 0; fd <= 2; ++fd)
            dup2(null, fd);
    close_range(3, ~0U, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // This process may have ended before the line above: then no signal comes.
    if (getppid() == parent) {
        int received = 0;
        sigwait(&term, &received);
    }
    return 0;
}

} // namespace

// Removes the X servers' lock files in /tmp that are this user's and whose
// server has gone (or is a zombie that nothing reaps), with their sockets: an
// X server that a case started may not have removed its own, if it ended as
// its desktop went. An X server takes such a lock for stale too.
constexpr const char *staleLockSweep = R"(
for lock in /tmp/.X*-lock; do
    [ -O "$lock" ] && read -r pid <"$lock" 2>/dev/null || continue
    state=$(sed -n 's/^.*) \(.\).*/\1/p' "/proc/$pid/stat" 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ] || continue
    number=${lock#/tmp/.X}
    rm -f "$lock" "/tmp/.X11-unix/X${number%-lock}"
done
)";

pid_t guardProcess(pid_t pid, bool group)
{
    const pid_t guard = forkGuard();
    if (guard != 0)
        return guard;
    const pid_t target = group ? -pid : pid;
    if (kill(target, SIGTERM) == 0) {
        const timespec pause{0, 50'000'000};
        for (int i = 0; i < 40 && kill(target, 0) == 0; ++i)
            nanosleep(&pause, nullptr);
        kill(target, SIGKILL);
    }
    // A group is a server or desktop and what it started, XWayland too.
    if (group)
        execl("/bin/sh", "sh", "-c", staleLockSweep, static_cast<char *>(nullptr));
    _exit(0);
}

// Removes the folder named by $1, and again and again for 4 s: what writes
// into it (a desktop and what it started) is ended by its own guard
// meanwhile, within 2 s, and until then may still write into it (rm then
// fails with "Directory not empty") or make it anew, as mutter did once
// after a first removal had succeeded.
constexpr const char *folderRemoval = R"(
tries=0
while [ "$tries" -lt 40 ]; do
    rm -rf -- "$1" 2>/dev/null
    sleep 0.1
    tries=$((tries + 1))
done
rm -rf -- "$1"
)";

pid_t guardFolder(const std::string &path)
{
    const pid_t guard = forkGuard();
    if (guard != 0)
        return guard;
    execl("/bin/sh", "sh", "-c", folderRemoval, "sh", path.c_str(), static_cast<char *>(nullptr));
    _exit(127);
}

void dismiss(pid_t guard)
{
    if (guard <= 0)
        return;
    kill(guard, SIGKILL);
    while (waitpid(guard, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace testsupport
