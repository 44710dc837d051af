// A library to preload (LD_PRELOAD) into orvalen for the tests: notes each call
// of glfwInit and glfwTerminate by appending a line to the file named by
// ORVALEN_GLFW_TRACE_FILE, then hands the call on to GLFW. That shows whether
// the library was shut down, which nothing on screen can.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Appends one line to the trace file, when one is named.
void note(const char *line)
{
    const char *path = std::getenv("ORVALEN_GLFW_TRACE_FILE");
    if (path == nullptr)
        return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)write(fd, line, std::strlen(line));
    close(fd);
}

} // namespace

extern "C" {

// Notes the call, then initialises GLFW.
int glfwInit()
{
    note("glfwInit\n");
    using Init = int (*)();
    const auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "glfwInit"));
    return real != nullptr ? real() : 0;
}

// Notes the call, then shuts GLFW down.
void glfwTerminate()
{
    note("glfwTerminate\n");
    using Terminate = void (*)();
    const auto real = reinterpret_cast<Terminate>(dlsym(RTLD_NEXT, "glfwTerminate"));
    if (real != nullptr)
        real();
}

} // extern "C"
