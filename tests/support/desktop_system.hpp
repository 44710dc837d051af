// The private Debian system that the suite's X servers, desktops and package
// checks run from (scripts/make-desktop-system.sh makes it), entered with
// bubblewrap; where there is none (on other distributions, in a chroot, with
// no network, or when the build is told so with ORVALEN_HOST_TOOLS), the
// programs on PATH.
#pragma once

#include "process.hpp"

#include <string>
#include <vector>

namespace testsupport {

// The command that runs argv from the desktop system: bwrap with the system
// as its root, and this machine's /dev, /proc, /sys, /tmp, users and source
// tree, so that the program shares the test's X sockets, runtime folders and
// files; binds, bubblewrap's own arguments, put more in place. argv as it is
// where there is no system.
std::vector<std::string> inDesktopSystem(std::vector<std::string> argv,
                                         const std::vector<std::string> &binds = {});

// Starts a program of the desktop system (spawn). It leads a process group of
// its own, which its end and every signal to it reach: bubblewrap passes no
// signal on to the program it runs.
Child spawnFromDesktopSystem(std::vector<std::string> argv, std::vector<std::string> env,
                             SpawnOptions options = {}, const std::vector<std::string> &binds = {});

// Runs a program of the desktop system to its end (run), in a process group
// of its own likewise.
RunResult runFromDesktopSystem(std::vector<std::string> argv, std::vector<std::string> env,
                               milliseconds timeout, SpawnOptions options = {});

// The process of the program that a child started from the desktop system
// runs, below bubblewrap's own two; the child itself where there is no system.
// For a signal that must reach the program alone, not its whole group.
pid_t programPid(const Child &child);

// The path, as seen from here, of a program in the desktop system, or else on
// PATH; empty when there is none.
std::string desktopProgramPath(const std::string &name);

// Why a test that needs the programs must skip: the first of them that is
// missing, the Debian package that brings it, and why the desktop system is
// not there to bring it; empty when all are there.
std::string whyMissing(const std::vector<std::string> &programs);

} // namespace testsupport
