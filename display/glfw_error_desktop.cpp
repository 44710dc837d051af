// GLFW's last error on the desktop: through glfwGetError on GLFW 3.3 and
// later, through an error callback that keeps it on GLFW 3.2.
#include "glfw_error.hpp"

#include <GLFW/glfw3.h>

#if GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR < 3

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
// can carry an error from the callback to the reader.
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

#else

void keepGlfwErrors() {}

GlfwError lastGlfwError()
{
    const char *description = nullptr;
    const int code = glfwGetError(&description);
    return {code, description != nullptr ? description : ""};
}

#endif
