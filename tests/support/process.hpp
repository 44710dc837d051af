// Runs other programs for the tests: started with a chosen environment, output
// captured, waited for with a timeout, and always ended by their process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using std::chrono::milliseconds;

// A started program. Ending it is the owner's duty: see Process below.
struct Child {
    pid_t pid = -1;
    bool ownGroup = false; // it leads a process group, ended as a whole
    int outFd = -1;        // its standard output, kept in an unlinked file
    int errFd = -1;        // its standard error, likewise
    pid_t guard = -1;      // ends it (its group) should this process end first (guard.hpp)
};

// How a program ended: its exit status, or the signal that ended it, and what
// it used of the machine over its life.
struct Ending {
    bool exited = false;
    int status = 0;        // exit status when exited, else the signal number
    double cpuSeconds = 0; // user and system time, all its threads
    long peakRssKiB = 0;   // the largest resident set it had
};

// A finished run: how it ended and what it wrote.
struct RunResult {
    bool timedOut = false;
    Ending ending;
    std::string out;
    std::string err;
};

// The current environment with the given names removed and NAME=value pairs set.
std::vector<std::string> environmentWith(std::vector<std::string> set,
                                         const std::vector<std::string> &removed);

// That environment with the variables of the given names removed.
std::vector<std::string> environmentWithout(std::vector<std::string> env,
                                            const std::vector<std::string> &removed);

// How to start a program, beyond its arguments and environment.
struct SpawnOptions {
    std::vector<int> extraFds; // descriptors that stay open in the child
    std::string workingDir;    // where it runs; empty for here
    bool ownGroup = false;     // in a process group of its own, for programs that start helpers
};

// The path of the program of that name that PATH gives; empty when there is none.
std::string findOnPath(const std::string &name);

// Whether a program of that name is on PATH.
bool isOnPath(const std::string &name);

// Asks done every pause until it says yes or the timeout has passed; whether it said yes.
bool waitUntil(milliseconds timeout, const std::function<bool()> &done,
               milliseconds pause = milliseconds(20));

// ASAN_OPTIONS as set here, with the leak check off. For programs that open a
// window: Mesa unloads its driver before LeakSanitizer looks, and the driver's
// allocations then read as leaks that no suppression can name.
std::string asanOptionsWithoutLeakCheck();

// Starts argv[0] (found on PATH) with argv and env.
Child spawn(std::vector<std::string> argv, std::vector<std::string> env, const SpawnOptions &options = {});

// Waits up to timeout for the child to end; nothing when it is still running.
std::optional<Ending> waitFor(Child &child, milliseconds timeout);

// Reports whether the child is still running, without reaping it.
bool isRunning(const Child &child);

// Ends the child by its id (its group's, when it leads one): SIGTERM, then SIGKILL
// after a grace period, and reaps it.
void stop(Child &child);

// Everything the child wrote to standard output, or standard error.
std::string readOut(const Child &child);
std::string readErr(const Child &child);

// Runs a program to its end, ending it by its id when it outlives timeout.
RunResult run(std::vector<std::string> argv, std::vector<std::string> env, milliseconds timeout,
              const SpawnOptions &options = {});

// Owns a child: ends it by its id when it goes out of scope, whatever a test did.
struct Process {
    Child child;
    explicit Process(Child started) : child(started) {}
    Process(const Process &) = delete;
    Process(Process &&) = delete;
    Process &operator=(const Process &) = delete;
    Process &operator=(Process &&) = delete;
    ~Process() { stop(child); }
};

} // namespace testsupport
