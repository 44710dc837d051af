// orvalen.exe, cross-built for Windows, under Wine in private X servers: the same
// picture as on Linux, its exit statuses and lines, its closes, and the DLLs it
// needs. Wine's windows are X windows, so the window probe reads them as it
// reads any other.
#include "desktop_system.hpp"
#include "expectations.hpp"
#include "orvalen.hpp"
#include "picture.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

constexpr const char *exe = ORVALEN_WINDOWS_EXE;
constexpr const char *winePrefix = ORVALEN_WINE_PREFIX;
constexpr milliseconds startTimeout(30000);
constexpr milliseconds closeTimeout(15000);
constexpr int tolerance = 6;
constexpr const char *usageLine = "usage: orvalen x1 y1 x2 y2 x3 y3\n";

// Why the windows cases cannot run here, or nothing when they can.
std::string whyNotRunnable()
{
    if (!std::filesystem::exists(exe))
        return std::string(exe) + " is not built (scripts/build-windows.sh builds it)";
    if (!isOnPath("wine") || !isOnPath("wineserver"))
        return "wine is not installed (scripts/build-windows.sh installs it)";
    if (!std::filesystem::exists(std::string(winePrefix) + "/system.reg"))
        return std::string("no Wine prefix at ") + winePrefix;
    return {};
}

// The environment for Wine on top of env: the shared prefix, 64-bit, quiet, and
// no TMPDIR, with which Wine 10 (Debian 13) aborts at start.
std::vector<std::string> wineEnvironment(std::vector<std::string> env)
{
    const std::string prefix = winePrefix;
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string &entry) { return entry.rfind("TMPDIR=", 0) == 0; }),
              env.end());
    env.insert(env.end(), {"WINEPREFIX=" + prefix, "WINEARCH=win64", "WINEDEBUG=-all",
                           "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"});
    return env;
}

// The command line that runs orvalen.exe under Wine with these arguments.
std::vector<std::string> wineCommand(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"wine", exe});
    return arguments;
}

// Wine writes its console's line ends as \r\n; the lines are compared without \r.
std::string withoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Removes the folder that wineserver kept its socket in, once it has ended:
// server-DEV-INODE, named for the prefix, which Wine leaves behind in
// /run/user/UID/wine where there is such a folder and otherwise in a
// /tmp/wine-XXXXXX, removed too when that is then empty.
void removeWineServerFolder()
{
    struct stat prefix = {};
    if (stat(winePrefix, &prefix) != 0)
        return;
    std::ostringstream name;
    name << "server-" << std::hex << static_cast<unsigned long long>(prefix.st_dev) << '-'
         << static_cast<unsigned long long>(prefix.st_ino);
    std::vector<fs::path> roots{fs::path("/run/user") / std::to_string(getuid()) / "wine"};
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator("/tmp", error))
        if (entry.path().filename().string().rfind("wine-", 0) == 0)
            roots.push_back(entry.path());
    for (const fs::path &root : roots) {
        if (fs::remove_all(root / name.str(), error) > 0 && fs::is_empty(root, error))
            fs::remove(root, error);
    }
}

// Waits, when dropped, for wineserver and the helpers it started to end, so that
// none of them outlives the X server or is met by the next case, and then
// removes the folder of its socket.
struct WineSession {
    std::vector<std::string> env;
    explicit WineSession(std::vector<std::string> environment) : env(std::move(environment)) {}
    WineSession(const WineSession &) = delete;
    WineSession(WineSession &&) = delete;
    WineSession &operator=(const WineSession &) = delete;
    WineSession &operator=(WineSession &&) = delete;
    ~WineSession()
    {
        if (run({"wineserver", "-w"}, env, milliseconds(30000)).timedOut)
            (void)run({"wineserver", "-k"}, env, milliseconds(10000));
        removeWineServerFolder();
    }
};

// Finds the window, checks its size and every pixel that can be called.
std::optional<WindowId> expectTriangle(XLink *x, const Child &child, Corners corners,
                                       Size expected = Size{480, 320})
{
    const std::optional<WindowId> window = waitForWindow(x, "Orvalen", startTimeout);
    EXPECT_TRUE(window.has_value()) << "no window titled Orvalen; stderr: " << readErr(child);
    if (!window)
        return window;
    const Size size = windowSize(x, *window);
    EXPECT_EQ(size.width, expected.width);
    EXPECT_EQ(size.height, expected.height);
    const Viewport viewport{0, 0, expected.width, expected.height};
    const Image image = captureUntil(x, *window, startTimeout, [&](const Image &shot) {
        return compareWithTriangle(shot, corners, viewport, tolerance).mismatches == 0;
    });
    const Comparison result = compareWithTriangle(image, corners, viewport, tolerance);
    EXPECT_GT(result.inside, 0);
    EXPECT_GT(result.outside, 0);
    EXPECT_EQ(result.mismatches, 0) << result.examples;
    return window;
}

struct PictureCase {
    std::string name;
    std::vector<std::string> arguments;
};

// Shows a case by its name in test listings.
void PrintTo(const PictureCase &c, std::ostream *out) { *out << c.name; }

class WindowsTriangle : public testing::TestWithParam<PictureCase> {};

// Under openbox, closed through the window manager as a user would.
TEST_P(WindowsTriangle, ShowsTheBlendedTriangleAndClosesThroughTheWindowManager)
{
    if (const std::string why = whyMissing({"Xvfb", "openbox", "wmctrl"}); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = whyNotRunnable(); !why.empty())
        GTEST_SKIP() << why;
    const PictureCase &c = GetParam();
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    const WineSession wine(wineEnvironment(x11Environment(server)));
    const Process openbox(spawnFromDesktopSystem({"openbox", "--sm-disable"}, x11Environment(server)));
    // openbox's start-up can take a while on a busy machine.
    ASSERT_TRUE(waitUntilWindowsAreManaged(x.get(), milliseconds(60000))) << readErr(openbox.child);

    Process orvalen(spawn(wineCommand(c.arguments), wine.env));
    ASSERT_TRUE(expectTriangle(x.get(), orvalen.child, cornersOf(c.arguments)).has_value());

    const RunResult close =
        runFromDesktopSystem({"wmctrl", "-c", "Orvalen"}, x11Environment(server), closeTimeout);
    EXPECT_EQ(close.ending.status, 0) << close.err;
    expectCleanExit(orvalen.child, closeTimeout);
}

INSTANTIATE_TEST_SUITE_P(Corners, WindowsTriangle,
                         testing::Values(PictureCase{"Default", defaultCorners()},
                                         PictureCase{"BeyondTheEdges",
                                                     {"-1.6", "-1.4", "1.8", "-0.2", "-0.3", "1.5"}}),
                         [](const testing::TestParamInfo<PictureCase> &info) { return info.param.name; });

// Without a window manager, the close is a WM_DELETE_WINDOW message of the
// test's own; Wine takes a moment longer to act on it then.
TEST(WindowsWindow, ClosesOnDeleteWindowWithoutAManager)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = whyNotRunnable(); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    const WineSession wine(wineEnvironment(x11Environment(server)));
    Process orvalen(spawn(wineCommand(defaultCorners()), wine.env));
    const std::optional<WindowId> window =
        expectTriangle(x.get(), orvalen.child, cornersOf(defaultCorners()));
    ASSERT_TRUE(window.has_value());
    requestClose(x.get(), *window);
    expectCleanExit(orvalen.child, closeTimeout);
}

// Sets Windows' display scaling in the shared prefix, as its DPI (Wine's
// LogPixels; 96 is 100%), and takes it back to Wine's default when dropped.
struct DisplayScaling {
    std::vector<std::string> env;
    DisplayScaling(std::vector<std::string> environment, int dpi) : env(std::move(environment))
    {
        const RunResult set = run({"wine", "reg", "add", logPixelsKey, "/v", "LogPixels", "/t", "REG_DWORD",
                                   "/d", std::to_string(dpi), "/f"},
                                  env, startTimeout);
        EXPECT_EQ(set.ending.status, 0) << set.err;
    }
    DisplayScaling(const DisplayScaling &) = delete;
    DisplayScaling(DisplayScaling &&) = delete;
    DisplayScaling &operator=(const DisplayScaling &) = delete;
    DisplayScaling &operator=(DisplayScaling &&) = delete;
    ~DisplayScaling()
    {
        (void)run({"wine", "reg", "delete", logPixelsKey, "/v", "LogPixels", "/f"}, env, startTimeout);
    }
    static constexpr const char *logPixelsKey = "HKEY_CURRENT_USER\\Control Panel\\Desktop";
};

// Windows' display scaling at 200%: GLFW makes its windows DPI-aware, so a
// window keeps 480 by 320 screen units only by being 960 by 640 pixels, and
// the picture must fill it.
TEST(WindowsWindow, KeepsItsSizeInScreenUnitsAtTwiceTheDpi)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = whyNotRunnable(); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer(2048, 1536);
    const XConnection x = connectTo(server.display);
    const WineSession wine(wineEnvironment(x11Environment(server)));
    const DisplayScaling scaling(wine.env, 192);
    Process orvalen(spawn(wineCommand(defaultCorners()), wine.env));
    const std::optional<WindowId> window =
        expectTriangle(x.get(), orvalen.child, cornersOf(defaultCorners()), Size{960, 640});
    ASSERT_TRUE(window.has_value());
    requestClose(x.get(), *window);
    expectCleanExit(orvalen.child, closeTimeout);
}

class WindowsWrongCount : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WindowsWrongCount, GivesTheUsageLineAndStatus255)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = whyNotRunnable(); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    watchWindowCreation(x.get());
    const WineSession wine(wineEnvironment(x11Environment(server)));
    Process orvalen(spawn(wineCommand(GetParam()), wine.env));
    const std::optional<Ending> ending = waitFor(orvalen.child, startTimeout);
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 255);
    EXPECT_EQ(withoutCarriageReturns(readErr(orvalen.child)), usageLine);
    EXPECT_EQ(readOut(orvalen.child), "");
    EXPECT_EQ(createdWindowCount(x.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, WindowsWrongCount,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"-0.5", "-0.5", "0.5", "-0.5", "0", "0.5",
                                                                  "1"}),
                         [](const testing::TestParamInfo<std::vector<std::string>> &info) {
                             return std::to_string(info.param.size()) + "Arguments";
                         });

// With no display Wine has nowhere to put a window, and GLFW says so.
TEST(WindowsWindow, GivesOneLineAndStatus1WithoutADisplay)
{
    if (const std::string why = whyNotRunnable(); !why.empty())
        GTEST_SKIP() << why;
    const ScratchDir scratch("wine-nodisplay");
    std::vector<std::string> set = privateHome(scratch);
    // A runtime folder, as every session has: without one, Wine 10's Wayland
    // driver has libwayland write a line of its own before Wine gives up.
    const std::filesystem::path runtime = scratch.path / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    set.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    const WineSession wine(
        wineEnvironment(environmentWith(set, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})));
    Process orvalen(spawn(wineCommand(defaultCorners()), wine.env));
    const std::optional<Ending> ending = waitFor(orvalen.child, startTimeout);
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 1);
    const std::string err = withoutCarriageReturns(readErr(orvalen.child));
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
    const RunResult dump =
        run({"x86_64-w64-mingw32-objdump", "-p", exe}, environmentWith({}, {}), milliseconds(30000));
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
