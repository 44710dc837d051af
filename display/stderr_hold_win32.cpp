// Where standard error is not held back: Windows, where GLFW's libraries write
// nothing to it. The call just runs.
#include "stderr_hold.hpp"

std::string withStderrHeld(const std::function<void()> &call)
{
    call();
    return {};
}
