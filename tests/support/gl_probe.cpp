// A library to preload (LD_PRELOAD) into orvalen for the tests: at the first
// glfwSwapBuffers, when the program's own context is current, writes the
// renderer that context reports, and each Vulkan driver mapped into the
// process, to the file named by ORVALEN_GL_PROBE_FILE; then hands every call
// on to GLFW. That shows which of Mesa's drivers drew, which the picture
// cannot: llvmpipe, softpipe and zink over lavapipe draw the same pixels.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr unsigned glRenderer = 0x1F01; // GL_RENDERER

// Writes what the current context and the process's mappings show.
void noteDriver()
{
    const char *file = std::getenv("ORVALEN_GL_PROBE_FILE");
    if (file == nullptr)
        return;
    std::ofstream out(file);
    using GetString = const unsigned char *(*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(dlsym(RTLD_DEFAULT, "glGetString"));
    const unsigned char *renderer = getString != nullptr ? getString(glRenderer) : nullptr;
    out << "renderer " << (renderer != nullptr ? reinterpret_cast<const char *>(renderer) : "") << '\n';
    std::ifstream maps("/proc/self/maps");
    std::string last;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.rfind('/');
        const std::string name = slash == std::string::npos ? "" : line.substr(slash + 1);
        // A library is mapped in several pieces, one after the other.
        if (name.rfind("libvulkan_", 0) != 0 || name == last)
            continue;
        out << "vulkan " << name << '\n';
        last = name;
    }
}

} // namespace

extern "C" {

struct GLFWwindow;

// Notes the driver at the first frame, then swaps.
void glfwSwapBuffers(GLFWwindow *window)
{
    static std::atomic<bool> noted{false};
    if (!noted.exchange(true))
        noteDriver();
    using Swap = void (*)(GLFWwindow *);
    static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
    if (real != nullptr)
        real(window);
}

} // extern "C"
