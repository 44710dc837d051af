// The program under test, as the tests start it.
#pragma once

#include "picture.hpp"
#include "process.hpp"
#include "xserver.hpp"

#include <string>
#include <vector>

namespace testsupport {

// The six arguments of the tests' usual triangle, -0.6 -0.5 0.5 -0.4 0.1 0.7:
// six different values, so that a build that mixes two of them up draws
// another picture.
std::vector<std::string> defaultCorners();

// The corners that six plain numbers stand for, as a reader takes them.
Corners cornersOf(const std::vector<std::string> &arguments);

// The command line that runs the orvalen built here with these arguments.
std::vector<std::string> orvalenCommand(std::vector<std::string> arguments);

// The command line that runs a program built here or a copy of orvalen
// (installed, or from the package): through the emulator, in a cross-built tree.
std::vector<std::string> programCommand(const std::string &program, std::vector<std::string> arguments);

// The emulator that a cross-built tree's programs start through, with its
// options, or the root's own loader where this machine runs them itself;
// nothing in a native tree.
std::vector<std::string> emulatorCommand();

// What that emulator reads: its own program and the emulated system's root;
// nothing in a native tree.
std::vector<std::string> emulatorFiles();

// Starts orvalen on the X server with these arguments.
Child startOrvalen(const XServer &server, std::vector<std::string> arguments);

} // namespace testsupport
