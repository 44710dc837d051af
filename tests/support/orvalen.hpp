// The program under test, as the tests start it.
#pragma once

#include "process.hpp"
#include "xserver.hpp"

#include <string>
#include <vector>

namespace testsupport {

// The six arguments of the usual triangle: -0.5 -0.5 0.5 -0.5 0 0.5.
std::vector<std::string> defaultCorners();

// The command line that runs the orvalen built here with these arguments.
std::vector<std::string> orvalenCommand(std::vector<std::string> arguments);

// Starts orvalen on the X server with these arguments.
Child startOrvalen(const XServer &server, std::vector<std::string> arguments);

} // namespace testsupport
