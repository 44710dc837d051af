// GLFW's last error on GLFW 3.2, which has no glfwGetError: an error callback
// keeps it until it is read.
#include "glfw_error.hpp"

#include <GLFW/glfw3.h>

#include <string>
#include <utility>

namespace {

// The last error that GLFW reported, until it is read, and the one read last,
// whose text the caller holds until the next read (as glfwGetError's is held
// until the next error).
struct KeptErrors {
    int code = 0;
    std::string description;
    std::string read;
};

// Where the callback leaves GLFW's errors: GLFW 3.2 hands its error callback
// no user pointer, so this one function-local object is the least state that
// can carry an error from the callback to the reader (CONTRIBUTING.md names
// each such piece of state).
KeptErrors &keptErrors()
{
    static KeptErrors kept;
    return kept;
}

// Keeps GLFW's error; its description is copied, as GLFW reuses its text.
void keepError(int code, const char *description)
{
    KeptErrors &kept = keptErrors();
    kept.code = code;
    kept.description = description != nullptr ? description : "";
}

} // namespace

void keepGlfwErrors() { (void)glfwSetErrorCallback(keepError); }

GlfwError lastGlfwError()
{
    KeptErrors &kept = keptErrors();
    kept.read = std::move(kept.description);
    kept.description.clear();
    const int code = std::exchange(kept.code, 0);
    return {code, kept.read.c_str()};
}
