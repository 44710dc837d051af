// Guards: small processes that clean up after a test process that ends
// without running its destructors (Ctrl-C, SIGTERM, a closed terminal, a
// crash, ctest's timeout).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

namespace testsupport {

// Starts a guard that, once this process has ended, sends SIGTERM to the
// process (its group, with group), and SIGKILL if it is still there 2 s
// later; for a group, it then removes the X lock files that this user's gone
// servers left. The kernel tells the guard (PR_SET_PDEATHSIG); SIGINT and SIGHUP,
// which a terminal sends to the whole foreground group, leave it be. Returns
// its id, or -1 when none could be started.
pid_t guardProcess(pid_t pid, bool group);

// Starts a guard that, once this process has ended, removes the folder with
// all that is in it. A program that the case started may still be writing
// there, or make the folder anew, until its own guard has ended it (up to
// 2 s), so the removal is done again and again for 4 s.
pid_t guardFolder(const std::string &path);

// Ends a guard whose work this process has done itself, and reaps it.
void dismiss(pid_t guard);

// Owns a guard, for a holder that moves: dismissed when dropped.
struct Guard {
    pid_t pid = -1;
    Guard() = default;
    explicit Guard(pid_t started) : pid(started) {}
    Guard(Guard &&other) noexcept : pid(std::exchange(other.pid, -1)) {}
    Guard &operator=(Guard &&other) noexcept
    {
        std::swap(pid, other.pid);
        return *this;
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
    ~Guard() { dismiss(pid); }
};

} // namespace testsupport
