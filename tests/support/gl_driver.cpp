// Mesa's GL drivers for the window tables, and the probe's proof of which drew.
#include "gl_driver.hpp"

#include "process.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The file the probe writes in dir.
fs::path probeFile(const ScratchDir &dir) { return dir.path / "gl-probe"; }

// Whether a Vulkan loader would find lavapipe's manifest (lvp_icd.ARCH.json)
// in the system's folders for them.
bool lavapipeInstalled()
{
    const auto isLavapipe = [](const fs::directory_entry &entry) {
        return entry.path().filename().string().rfind("lvp_icd", 0) == 0;
    };
    const std::vector<std::string> folders{"/usr/share/vulkan/icd.d", "/etc/vulkan/icd.d"};
    return std::any_of(folders.begin(), folders.end(), [&](const std::string &folder) {
        std::error_code ignored;
        return std::any_of(fs::directory_iterator(folder, ignored), fs::directory_iterator(), isLavapipe);
    });
}

} // namespace

std::string driverName(GlDriver driver)
{
    switch (driver) {
    case GlDriver::llvmpipe:
        return "llvmpipe";
    case GlDriver::softpipe:
        return "softpipe";
    case GlDriver::zink:
        return "zink";
    }
    return "unknown";
}

void PrintTo(GlDriver driver, std::ostream *out) { *out << driverName(driver); }

std::string whyDriverMissing(GlDriver driver)
{
    if (driver == GlDriver::zink && !lavapipeInstalled())
        return "zink needs Mesa's Vulkan driver on the CPU, lavapipe, which is not installed (Debian package "
               "mesa-vulkan-drivers)";
    return "";
}

std::vector<std::string> withDriver(std::vector<std::string> env, GlDriver driver, const ScratchDir &dir)
{
    // What chooses a driver or a Vulkan driver, which the row sets anew.
    env = environmentWithout(std::move(env),
                             {"GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE", "LIBGL_ALWAYS_SOFTWARE",
                              "VK_DRIVER_FILES", "VK_ICD_FILENAMES", "VK_LOADER_DRIVERS_SELECT"});
    if (driver != GlDriver::zink) {
        env.push_back("GALLIUM_DRIVER=" + driverName(driver));
        return env;
    }
    // GALLIUM_DRIVER=zink reports zink but shows nothing: Mesa's software
    // path then draws into a back buffer that is never presented. The loader's
    // override is what selects zink with its own presentation; without
    // LIBGL_ALWAYS_SOFTWARE zink refuses a CPU device such as lavapipe.
    const fs::path runtime = dir.path / "zink-runtime";
    std::error_code ignored;
    fs::create_directory(runtime, ignored);
    fs::permissions(runtime, fs::perms::owner_all, ignored);
    env = environmentWithout(std::move(env), {"XDG_RUNTIME_DIR"});
    env.insert(env.end(), {"MESA_LOADER_DRIVER_OVERRIDE=zink", "LIBGL_ALWAYS_SOFTWARE=1",
                           "XDG_RUNTIME_DIR=" + runtime.string()});
    return env;
}

std::vector<std::string> withProbe(std::vector<std::string> env, const ScratchDir &dir)
{
    env.insert(env.end(),
               {preloadEntry(ORVALEN_GL_PROBE, dir), "ORVALEN_GL_PROBE_FILE=" + probeFile(dir).string()});
    return env;
}

std::string whyNotDrawnBy(GlDriver driver, const ScratchDir &dir)
{
    std::ifstream in(probeFile(dir));
    if (!in)
        return "the probe wrote no report: the program never swapped a frame, or the probe was not loaded";
    std::string renderer;
    bool lavapipe = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("renderer ", 0) == 0)
            renderer = line.substr(9);
        if (line == "vulkan libvulkan_lvp.so")
            lavapipe = true;
    }
    const std::string name = driverName(driver);
    if (renderer.rfind(name, 0) != 0)
        return "the program's context reports the renderer \"" + renderer + "\", not " + name;
    if (driver == GlDriver::zink && !lavapipe)
        return "the renderer is \"" + renderer +
               "\", but lavapipe (libvulkan_lvp.so) is not mapped into the program";
    return "";
}

std::string galliumLibraryOf(int pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::string name = line.substr(line.rfind('/') + 1);
        if (name.rfind("libgallium-", 0) == 0)
            return name;
    }
    return "";
}

} // namespace testsupport
