// Running the compositors that refuse root (sway, cage) from a root test: as
// nobody, with what they must reach made nobody's.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The command as it must be started: as it is when the test is not root; when
// it is, run as nobody through setpriv, with the paths (a runtime folder and
// the files in it) given to nobody, and XWayland's socket folder made as a
// booted system has it, so that an XWayland running as nobody does not make it
// nobody's. Throws when a path cannot be given away.
std::vector<std::string> unprivileged(std::vector<std::string> command,
                                      const std::vector<std::string> &paths);

} // namespace testsupport
