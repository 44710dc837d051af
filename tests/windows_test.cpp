// What is Windows' own about orvalen.exe, cross-built for Windows: the DLLs it
// imports, and how it ends under Wine with no display. The cases that it
// shares with the native program (the command line, the pictures, the closes
// and the display's scale) are rows of cli_test's and window_test's tables,
// under the Wine launcher (launcher.hpp).
#include "facts.hpp"
#include "launcher.hpp"
#include "process.hpp"
#include "scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr const char *exe = ORVALEN_WINDOWS_EXE;

// With no display Wine has nowhere to put a window, and GLFW says so.
TEST(WindowsWindow, GivesOneLineAndStatus1WithoutADisplay)
{
    if (const std::string why = whyCannotLaunch(Launcher::wine, {}); !why.empty())
        GTEST_SKIP() << why;
    const ScratchDir scratch("wine-nodisplay");
    std::vector<std::string> set = privateHome(scratch);
    // A runtime folder, as every session has: without one, Wine 10's Wayland
    // driver has libwayland write a line of its own before Wine gives up.
    const std::filesystem::path runtime = scratch.path / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    set.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    const Launch wine(Launcher::wine, environmentWith(set, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}));
    Process orvalen(startProgram(wine, {"-0.5", "-0.5", "0.5", "-0.5", "0", "0.5"}));
    const std::optional<Ending> ending = waitFor(orvalen.child, milliseconds(30000));
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 1);
    const std::string err = asLines(readErr(orvalen.child));
    EXPECT_EQ(err.rfind("orvalen: cannot open a window: ", 0), 0U) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(!err.empty() && err.back() == '\n') << err;
}

// A static build needs nothing beyond Windows' own DLLs: a change that pulls in
// libstdc++-6.dll or libwinpthread-1.dll would not start on a bare Windows.
TEST(WindowsExecutable, ImportsOnlyWindowsOwnDlls)
{
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << exe << " is not built (scripts/build-windows.sh builds it)";
    if (!isOnPath("x86_64-w64-mingw32-objdump"))
        GTEST_SKIP() << "x86_64-w64-mingw32-objdump is not installed";
    // objdump's headings are translated: the C locale's are the ones read below.
    const std::vector<std::string> inC = environmentWith({"LC_ALL=C"}, {});
    const RunResult dump = run({"x86_64-w64-mingw32-objdump", "-p", exe}, inC, toolWait);
    ASSERT_EQ(dump.ending.status, 0) << dump.err;
    const std::set<std::string> windowsOwn{"KERNEL32.DLL", "USER32.DLL",   "GDI32.DLL",
                                           "SHELL32.DLL",  "OPENGL32.DLL", "MSVCRT.DLL"};
    std::set<std::string> imported;
    std::istringstream lines(dump.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string key = "DLL Name: ";
        const std::size_t at = line.find(key);
        if (at == std::string::npos)
            continue;
        std::string name = line.substr(at + key.size());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        imported.insert(name);
    }
    EXPECT_EQ(imported.count("OPENGL32.DLL"), 1U) << dump.out;
    for (const std::string &dll : imported)
        EXPECT_EQ(windowsOwn.count(dll), 1U) << dll << " is not one of Windows' own DLLs";
}

} // namespace
