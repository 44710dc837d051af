// Drops a compositor's privileges with setpriv, which util-linux has on every
// Debian; nobody's ids are 65534 there.
#include "unprivileged.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

std::vector<std::string> unprivileged(std::vector<std::string> command, const std::vector<std::string> &paths)
{
    if (geteuid() != 0)
        return command;
    constexpr uid_t nobody = 65534;
    const auto refused = std::find_if(paths.begin(), paths.end(), [](const std::string &path) {
        return chown(path.c_str(), nobody, nobody) != 0;
    });
    if (refused != paths.end())
        throw std::runtime_error("cannot give " + *refused + " to nobody");
    if (mkdir("/tmp/.X11-unix", 01777) == 0)
        chmod("/tmp/.X11-unix", 01777);
    command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return command;
}

} // namespace testsupport
