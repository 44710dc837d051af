// Process handling for the tests, on POSIX spawn and waitpid.
#include "process.hpp"

#include "guard.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

namespace testsupport {

namespace {

// An unlinked temporary file for one output stream of a child.
int makeOutputFile()
{
    // mkstemp writes the name it chose over the six X's, so the path has to be a string of its own
    // that can change.
    std::string path = "/tmp/orvalen-test-output-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    // The file lives on without a name until its last descriptor closes, so nothing stays in /tmp
    // even when a test dies halfway.
    unlink(path.c_str());
    return fd;
}

// Reads a whole file from its start.
std::string readAll(int fd)
{
    std::string text;
    if (fd < 0)
        return text;
    std::array<char, 4096> buffer{};
    // pread takes its own offset and leaves the file's alone. The child's stdout or stderr shares
    // that offset, so a plain read or seek here would move the place where a running child writes
    // next. It also lets the same output be read again from the start.
    for (off_t offset = 0;;) {
        const ssize_t n = pread(fd, buffer.data(), buffer.size(), offset);
        if (n <= 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
        offset += n;
    }
    return text;
}

// Decodes a wait status and the resources the child used.
Ending toEnding(int status, const rusage &usage)
{
    Ending ending;
    ending.exited = WIFEXITED(status);
    // A program that returns 3 gives exited true and status 3; one ended by SIGKILL gives exited
    // false and status 9.
    ending.status = ending.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const auto seconds = [](timeval t) {
        return static_cast<double>(t.tv_sec) + (static_cast<double>(t.tv_usec) / 1e6);
    };
    ending.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    ending.peakRssKiB = usage.ru_maxrss;
    return ending;
}

// The null-terminated array of C strings that exec takes, pointing into texts.
std::vector<char *> pointersTo(std::vector<std::string> &texts)
{
    // One slot more than there are texts: the last stays null and ends the array. The pointers
    // hold only while texts is alive and unchanged.
    std::vector<char *> pointers(texts.size() + 1, nullptr);
    // cppcheck-suppress constParameterReference ; exec takes char *, which only a non-const string gives
    std::transform(texts.begin(), texts.end(), pointers.begin(), [](std::string &t) { return t.data(); });
    return pointers;
}

} // namespace

std::vector<std::string> environmentWith(std::vector<std::string> set,
                                         const std::vector<std::string> &removed)
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry != nullptr; ++entry)
        env.emplace_back(*entry);
    // What is set replaces what was there.
    std::vector<std::string> replaced = removed;
    // Only the name before the first '=' counts: "A=1=2" replaces A. An entry without '=' is taken
    // whole as a name.
    std::transform(set.begin(), set.end(), std::back_inserter(replaced),
                   [](const std::string &entry) { return entry.substr(0, entry.find('=')); });
    // The old entries go before the new ones are appended; otherwise a name could stand twice and
    // a lookup could find the old value first.
    env = environmentWithout(std::move(env), replaced);
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

std::vector<std::string> environmentWithout(std::vector<std::string> env,
                                            const std::vector<std::string> &removed)
{
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&removed](const std::string &entry) {
                                 const std::string name = entry.substr(0, entry.find('='));
                                 return std::find(removed.begin(), removed.end(), name) != removed.end();
                             }),
              env.end());
    return env;
}

std::string findOnPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    // The <= lets an empty last entry be seen: for "/bin:" the second round starts at 5, the
    // length, and yields an empty directory. The next start, 6, ends the loop.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        // An empty entry in PATH means the current directory.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

bool isOnPath(const std::string &name) { return !findOnPath(name).empty(); }

bool waitUntil(milliseconds timeout, const std::function<bool()> &done, milliseconds pause)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Asked before the clock is looked at, so a timeout of zero still asks once, and the last
        // sleep is followed by one more try. The wait can therefore overrun the timeout by about
        // one pause.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
}

std::string asanOptionsWithoutLeakCheck()
{
    const char *options = std::getenv("ASAN_OPTIONS");
    const std::string current = options != nullptr ? options : "";
    // Placed last, so it overrides an earlier detect_leaks: "detect_leaks=1" becomes
    // "detect_leaks=1:detect_leaks=0".
    return "ASAN_OPTIONS=" + current + (current.empty() ? "" : ":") + "detect_leaks=0";
}

Child spawn(std::vector<std::string> argv, std::vector<std::string> env, const SpawnOptions &options)
{
    Child child;
    child.ownGroup = options.ownGroup;
    child.outFd = makeOutputFile();
    child.errFd = makeOutputFile();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input meets end of file at once instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, child.outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, child.errFd, 2);
    // The extra descriptors lose close-on-exec for the moment of the spawn only.
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
    for (const int fd : options.extraFds) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0)
            fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.ownGroup) {
        // Group 0 means a new group numbered like the child's pid, which is what lets stop signal
        // the group as -pid. The flag below makes the setting take effect.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }

    const std::vector<char *> args = pointersTo(argv);
    const std::vector<char *> envp = pointersTo(env);

    // posix_spawnp returns the error number itself, so the message below is built from that and
    // not from errno.
    const int error = posix_spawnp(&child.pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Done before the error check, so that the flag is set again after a failed start too.
    for (const int fd : options.extraFds) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0)
            fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    // No Child reaches the caller on this path, so the output files must be closed here.
    if (error != 0) {
        close(child.outFd);
        close(child.errFd);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }
    child.guard = guardProcess(child.pid, child.ownGroup);
    return child;
}

std::optional<Ending> waitFor(Child &child, milliseconds timeout)
{
    // After reaping, pid is -1, which wait4 would take to mean any child of this process.
    if (child.pid <= 0)
        return std::nullopt;
    std::optional<Ending> ending;
    waitUntil(
        timeout,
        [&] {
            int status = 0;
            rusage usage{};
            // wait4 rather than waitpid, since it also reports the resources used. It returns 0
            // while the child runs.
            const pid_t done = wait4(child.pid, &status, WNOHANG, &usage);
            if (done == child.pid) {
                // Once reaped, the number may be given to another process, so it must not be
                // waited for or signalled again.
                child.pid = -1;
                ending = toEnding(status, usage);
                // A group's other processes may outlive its leader: its guard
                // stays until stop has ended them.
                if (!child.ownGroup) {
                    dismiss(child.guard);
                    child.guard = -1;
                }
            }
            // An error such as ECHILD ends the polling early, and the caller gets nothing, just as
            // on a timeout.
            return ending.has_value() || (done < 0 && errno != EINTR);
        },
        milliseconds(5));
    return ending;
}

bool isRunning(const Child &child)
{
    if (child.pid <= 0)
        return false;
    siginfo_t info{};
    // WNOWAIT leaves a finished child to be reaped by waitFor.
    if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    // With WNOHANG, waitid also succeeds when nothing has ended; si_pid then is 0.
    return info.si_pid == 0;
}

void stop(Child &child)
{
    if (child.pid > 0) {
        // Worked out before waitFor sets pid to -1. For a group leader with pid 4321 it is -4321,
        // which kill takes as the whole group.
        const pid_t target = child.ownGroup ? -child.pid : child.pid;
        kill(target, SIGTERM);
        if (!waitFor(child, milliseconds(2000))) {
            kill(target, SIGKILL);
            waitFor(child, milliseconds(5000));
        }
        // Helpers the group leader started may outlive it.
        if (child.ownGroup)
            kill(target, SIGKILL);
    }
    // The -1 keeps a second stop from closing a number that has since been reused, and makes later
    // reads return empty text.
    for (int *fd : {&child.outFd, &child.errFd}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    dismiss(child.guard);
    child.guard = -1;
}

std::string readOut(const Child &child) { return readAll(child.outFd); }

std::string readErr(const Child &child) { return readAll(child.errFd); }

RunResult run(std::vector<std::string> argv, std::vector<std::string> env, milliseconds timeout,
              const SpawnOptions &options)
{
    Process process(spawn(std::move(argv), std::move(env), options));
    RunResult result;
    const std::optional<Ending> ending = waitFor(process.child, timeout);
    result.timedOut = !ending;
    if (ending)
        result.ending = *ending;
    // After a timeout the child is still running here, so this is what it has written so far; the
    // destructor of process ends it on return.
    result.out = readOut(process.child);
    result.err = readErr(process.child);
    return result;
}

} // namespace testsupport
