// The triangle in real windows: each test starts its own X server, runs orvalen
// on it, reads the window's pixels back and closes it as a window manager does.
// The tables that say what the program does on any system run under both
// launchers: natively, and as orvalen.exe under Wine.
#include "desktop_system.hpp"
#include "expectations.hpp"
#include "facts.hpp"
#include "gl_driver.hpp"
#include "launcher.hpp"
#include "orvalen.hpp"
#include "picture.hpp"
#include "process.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace testsupport;

namespace {

constexpr milliseconds managerTimeout(60000); // openbox's start-up, on a busy machine
const Viewport firstViewport{0, 0, windowWidth, windowHeight};

// Finds the Orvalen window, failing the test when it does not appear.
WindowId orvalenWindow(XLink *x, const Child &child)
{
    const std::optional<WindowId> window = waitForWindow(x, "Orvalen", windowWait);
    EXPECT_TRUE(window.has_value()) << "no window titled Orvalen; orvalen is "
                                    << (isRunning(child) ? "running" : "no longer running")
                                    << "; stderr: " << readErr(child);
    return window.value_or(0U);
}

// Waits for the window to show the triangle and checks every pixel that can be called.
void expectTriangle(XLink *x, WindowId window, Corners corners, Viewport viewport)
{
    const Image image = captureUntil(x, window, windowWait, [&](const Image &shot) {
        return compareWithTriangle(shot, corners, viewport, colourTolerance).mismatches == 0;
    });
    const Comparison result = compareWithTriangle(image, corners, viewport, colourTolerance);
    EXPECT_GT(result.inside, 0) << "no pixel of the triangle was compared";
    EXPECT_GT(result.outside, 0) << "no pixel of the background was compared";
    EXPECT_EQ(result.mismatches, 0) << result.examples;
}

// Paints the window grey and waits for the program's next frames to make it all
// black again: black alone could be a window that was never drawn.
void expectAllBlack(XLink *x, WindowId window)
{
    fillWindow(x, window, Rgba{128, 128, 128, 255});
    const Image image =
        captureUntil(x, window, windowWait, [](const Image &shot) { return isAllBlack(shot, 0); });
    EXPECT_FALSE(image.pixels.empty());
    EXPECT_TRUE(isAllBlack(image, 0));
}

// The environment for the launcher's program on the server, with Mesa's
// driver chosen, and natively the probe that shows which one drew: the probe
// takes the place of the native GLFW's glfwSwapBuffers; orvalen.exe's GLFW
// is a Windows DLL, out of its reach.
std::vector<std::string> driverEnvironment(const XServer &server, GlDriver driver, Launcher launcher)
{
    std::vector<std::string> env = withDriver(x11Environment(server), driver, *server.scratch);
    return launcher == Launcher::native ? withProbe(std::move(env), *server.scratch) : env;
}

// Expects the driver to have drawn, where the probe could watch.
void expectDrawnBy(GlDriver driver, Launcher launcher, const XServer &server)
{
    if (launcher == Launcher::native) {
        EXPECT_EQ(whyNotDrawnBy(driver, *server.scratch), "");
    }
}

struct TriangleCase {
    std::string name;
    std::vector<std::string> arguments;
    Corners corners{};   // what the arguments mean
    bool onWine = false; // run on Wine too: the edges and the reading, where Windows may differ
};

// Shows a case by its name in test listings.
void PrintTo(const TriangleCase &c, std::ostream *out) { *out << c.name; }

// The table of triangles, natively on each of Mesa's drivers that run here:
// llvmpipe (Mesa's default), softpipe, which rasterises on its own code, and
// zink, Mesa's GL on Vulkan, the path of the GPUs that Mesa drives through
// Vulkan, here over lavapipe. Each native row proves from the program's own
// context that its driver drew. Under Wine, which hands GL to the same Mesa,
// on llvmpipe, and the two that say most about the Windows build: the picture
// clipped at the window's edges, and Windows' C library reading the lenient
// texts.
using TriangleRow = std::tuple<TriangleCase, GlDriver, Launcher>;
class TriangleWindow : public testing::TestWithParam<TriangleRow> {};

TEST_P(TriangleWindow, ShowsTheBlendedTriangleOnBlackAndClosesCleanly)
{
    const TriangleCase &c = std::get<0>(GetParam());
    const GlDriver driver = std::get<1>(GetParam());
    const Launcher launcher = std::get<2>(GetParam());
    if (const std::string why = whyCannotLaunch(launcher, {"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = whyDriverMissing(driver); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    const Launch launch(launcher, driverEnvironment(server, driver, launcher));
    Process orvalen(startProgram(launch, c.arguments));

    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U);
    const Size size = windowSize(x.get(), window);
    EXPECT_EQ(size.width, windowWidth);
    EXPECT_EQ(size.height, windowHeight);
    expectTriangle(x.get(), window, c.corners, firstViewport);
    expectDrawnBy(driver, launcher, server);

    requestClose(x.get(), window);
    expectCleanExit(orvalen.child, endWait);
}

// Builds a case whose arguments are plain numbers.
TriangleCase numeric(std::string name, std::vector<std::string> arguments, bool onWine = false)
{
    const Corners corners = cornersOf(arguments);
    return {std::move(name), std::move(arguments), corners, onWine};
}

// Each triangle on each rasteriser and launcher, as the table above says.
std::vector<TriangleRow> triangleRows()
{
    const std::vector<TriangleCase> triangles{
        numeric("CounterClockwise", {"-0.5", "-0.5", "0.5", "-0.5", "0", "0.5"}),
        numeric("Clockwise", {"-0.5", "-0.5", "0", "0.5", "0.5", "-0.5"}),
        numeric("BeyondTheEdges", {"-1.6", "-1.4", "1.8", "-0.2", "-0.3", "1.5"}, true),
        numeric("Offset", {"0.1", "0.9", "-0.9", "-0.8", "0.95", "-0.1"}),
        // Lenient reading end to end: an option, a leading space, trailing
        // text, an exponent, an empty argument and a decimal comma.
        TriangleCase{"LenientText",
                     {"--help", " -0.75", "0.5xyz", "1e-1", "", "0,5"},
                     {0.0, -0.75, 0.5, 0.1, 0.0, 0.0},
                     true}};
    std::vector<TriangleRow> rows;
    for (const TriangleCase &triangle : triangles) {
        rows.emplace_back(triangle, GlDriver::llvmpipe, Launcher::native);
        rows.emplace_back(triangle, GlDriver::softpipe, Launcher::native);
        rows.emplace_back(triangle, GlDriver::zink, Launcher::native);
        if (triangle.onWine)
            rows.emplace_back(triangle, GlDriver::llvmpipe, Launcher::wine);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Corners, TriangleWindow, testing::ValuesIn(triangleRows()),
                         [](const testing::TestParamInfo<TriangleRow> &info) {
                             return std::get<0>(info.param).name + "On" +
                                    driverName(std::get<1>(info.param)) +
                                    launcherSuffix(std::get<2>(info.param));
                         });

// Outside a login session (su or sudo -u to another user, a container given
// the X socket, cron, ssh without logind) a program has a display but neither
// XDG_RUNTIME_DIR nor XDG_SESSION_TYPE. GLFW 3.4 and later would then try
// Wayland first, where libwayland writes a line of its own; the program opens
// its window on X11, draws it, and says nothing.
TEST(DisplayOutsideASession, ShowsTheTriangleAndWritesNothing)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    const std::vector<std::string> env =
        environmentWithout(x11Environment(server), {"XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "WAYLAND_SOCKET"});
    const std::vector<std::string> corners = defaultCorners();
    Process orvalen(spawn(orvalenCommand(corners), env));

    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U);
    expectTriangle(x.get(), window, cornersOf(corners), firstViewport);
    requestClose(x.get(), window);
    expectCleanExit(orvalen.child, endWait);
}

// The last line of a text whose lines end in \n.
std::string lastLine(const std::string &text)
{
    const std::string body = text.substr(0, text.size() - (!text.empty() && text.back() == '\n' ? 1 : 0));
    return body.substr(body.rfind('\n') + 1);
}

// zink forced where there is no Vulkan driver to run on (the Vulkan loader
// pointed at an empty folder): Mesa cannot make a context, and the program
// must say so, ending with status 1 and its own line last, with no window
// left. Mesa 25.0 (Debian 13's) never returns from the first GLX call there:
// the case accepts that from that Mesa alone, as the known limit it is
// (docs/platforms.md), and shows that the program is held inside it, with no
// window; the case ends it.
TEST(ZinkWithoutVulkan, EndsSayingWhyOrIsHeldOnlyByMesa25_0)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    const std::filesystem::path none = server.scratch->path / "no-vulkan-drivers";
    std::filesystem::create_directory(none);
    std::vector<std::string> env = withDriver(x11Environment(server), GlDriver::zink, *server.scratch);
    env.insert(env.end(), {"VK_DRIVER_FILES=" + none.string(), "VK_ICD_FILENAMES=" + none.string()});
    Process orvalen(spawn(orvalenCommand(defaultCorners()), env));

    const std::optional<Ending> ending = waitFor(orvalen.child, endWait);
    if (ending.has_value()) {
        const std::string err = readErr(orvalen.child);
        std::cout << "zink without Vulkan: status " << ending->status << ", stderr: " << err;
        EXPECT_TRUE(ending->exited);
        EXPECT_EQ(ending->status, 1);
        EXPECT_EQ(lastLine(err).rfind("orvalen: cannot open a window: ", 0), 0U) << err;
    } else {
        const std::string gallium = galliumLibraryOf(orvalen.child.pid);
        std::cout << "zink without Vulkan: still in Mesa after 10 s, with " << gallium << " mapped\n";
        EXPECT_EQ(gallium.rfind("libgallium-25.0.", 0), 0U)
            << "the program did not end in 10 s, and this is not Mesa 25.0, which is known to hang here: "
            << (gallium.empty() ? "no libgallium is mapped" : gallium)
            << "; it wrote: " << readErr(orvalen.child);
    }
    EXPECT_FALSE(findWindow(x.get(), "Orvalen").has_value());
}

class DegenerateTriangle : public testing::TestWithParam<TriangleCase> {};

TEST_P(DegenerateTriangle, ShowsOnlyBlackAndStaysOpen)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    Process orvalen(startOrvalen(server, GetParam().arguments));

    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U);
    expectAllBlack(x.get(), window);
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_TRUE(isRunning(orvalen.child));
    EXPECT_TRUE(windowExists(x.get(), window));
    expectAllBlack(x.get(), window); // still drawing, a second later

    requestClose(x.get(), window);
    expectCleanExit(orvalen.child, endWait);
}

INSTANTIATE_TEST_SUITE_P(Corners, DegenerateTriangle,
                         testing::Values(numeric("EqualCorners", {"0.2", "0.2", "0.2", "0.2", "0.2", "0.2"}),
                                         numeric("Collinear", {"-0.5", "-0.5", "0", "0", "0.5", "0.5"})),
                         [](const testing::TestParamInfo<TriangleCase> &info) { return info.param.name; });

// Infinities and NaN reach GL as they are; whatever GL makes of them, the program
// must neither crash nor hang. Under Wine too, where Windows' C library reads
// the numbers.
using NonFiniteRow = std::tuple<TriangleCase, Launcher>;
class NonFiniteCorners : public testing::TestWithParam<NonFiniteRow> {};

TEST_P(NonFiniteCorners, OpenTheWindowAndCloseCleanly)
{
    const TriangleCase &c = std::get<0>(GetParam());
    const Launcher launcher = std::get<1>(GetParam());
    if (const std::string why = whyCannotLaunch(launcher, {"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    const Launch launch(launcher, x11Environment(server));
    Process orvalen(startProgram(launch, c.arguments));

    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U);
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_TRUE(isRunning(orvalen.child));
    EXPECT_EQ(windowSize(x.get(), window).width, windowWidth);

    requestClose(x.get(), window);
    expectCleanExit(orvalen.child, endWait);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, NonFiniteCorners,
    testing::Combine(
        testing::Values(TriangleCase{"Overflow", {"1e400", "-1e400", "0", "0.5", "-0.5", "0"}, {}},
                        TriangleCase{"Infinities", {"inf", "-inf", "-inf", "inf", "0", "0"}, {}},
                        TriangleCase{"NaN", {"nan", "0", "0.5", "nan", "-0.5", "-0.5"}, {}}),
        testing::ValuesIn(bothLaunchers())),
    [](const testing::TestParamInfo<NonFiniteRow> &info) {
        return std::get<0>(info.param).name + launcherSuffix(std::get<1>(info.param));
    });

// A resized window keeps the first picture, 480 by 320 at the lower left.
TEST(ResizedWindow, KeepsTheFirstViewport)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const std::vector<std::string> arguments = defaultCorners();
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    Process orvalen(startOrvalen(server, arguments));

    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U);
    expectTriangle(x.get(), window, cornersOf(arguments), firstViewport);

    resizeWindow(x.get(), window, 640, 400);
    const Size size = windowSize(x.get(), window);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 400);
    expectTriangle(x.get(), window, cornersOf(arguments), firstViewport);

    requestClose(x.get(), window);
    expectCleanExit(orvalen.child, endWait);
}

// A display that publishes its scale, as Xft.dpi as GNOME and the other HiDPI
// X11 desktops do, or as Windows' display scaling: the window keeps 480 by 320
// screen units, so it gets that many more pixels, and the picture fills it at
// that size. Where no scale is published, nothing changes. GLFW 3.2 cannot
// read Xft.dpi: there the native window is 480 by 320 pixels whatever is
// published; GLFW makes its Windows windows DPI-aware.
struct ScaleCase {
    std::string name;
    int dpi = 0; // 0: none published
    int width = 0;
    int height = 0;
};

// Whether the GLFW built against scales the window by Xft.dpi (3.3 and later).
constexpr bool glfwScalesByDpi = ORVALEN_GLFW_MINOR >= 3;

// The case as the launcher's GLFW shows it.
ScaleCase asThisGlfwScales(ScaleCase c, Launcher launcher)
{
    if (launcher == Launcher::native && !glfwScalesByDpi) {
        c.width = windowWidth;
        c.height = windowHeight;
    }
    return c;
}

// Shows a case by its name in test listings.
void PrintTo(const ScaleCase &c, std::ostream *out) { *out << c.name; }

using ScaleRow = std::tuple<ScaleCase, Launcher, GlDriver>;
class ScaledXDisplay : public testing::TestWithParam<ScaleRow> {};

TEST_P(ScaledXDisplay, SizesTheWindowAndThePictureByItsScale)
{
    const Launcher launcher = std::get<1>(GetParam());
    const GlDriver driver = std::get<2>(GetParam());
    if (const std::string why = whyCannotLaunch(launcher, {"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = whyDriverMissing(driver); !why.empty())
        GTEST_SKIP() << why;
    const ScaleCase c = asThisGlfwScales(std::get<0>(GetParam()), launcher);
    const std::vector<std::string> arguments = defaultCorners();
    const XServer server = startXServer(2048, 1536);
    const XConnection x = connectTo(server.display);
    const Launch launch(launcher, driverEnvironment(server, driver, launcher));
    std::optional<PublishedScale> published;
    if (c.dpi > 0)
        published.emplace(launch, x.get(), c.dpi);
    Process orvalen(startProgram(launch, arguments));

    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U);
    const Size size = windowSize(x.get(), window);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
    expectTriangle(x.get(), window, cornersOf(arguments), Viewport{0, 0, c.width, c.height});
    expectDrawnBy(driver, launcher, server);

    requestClose(x.get(), window);
    expectCleanExit(orvalen.child, endWait);
}

// Each scale natively on llvmpipe; under Wine, 150% and 200%, since every
// other Wine case runs at Wine's default of 96; and 150% on zink, whose
// presentation sizes its own swapchain to the window.
std::vector<ScaleRow> scaleRows()
{
    std::vector<ScaleRow> rows;
    for (const ScaleCase &c : {ScaleCase{"NonePublished", 0, 480, 320}, ScaleCase{"Dpi96", 96, 480, 320},
                               ScaleCase{"Dpi144", 144, 720, 480}, ScaleCase{"Dpi192", 192, 960, 640}}) {
        rows.emplace_back(c, Launcher::native, GlDriver::llvmpipe);
        if (c.dpi > 96)
            rows.emplace_back(c, Launcher::wine, GlDriver::llvmpipe);
        if (c.dpi == 144)
            rows.emplace_back(c, Launcher::native, GlDriver::zink);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(XftDpi, ScaledXDisplay, testing::ValuesIn(scaleRows()),
                         [](const testing::TestParamInfo<ScaleRow> &info) {
                             const GlDriver driver = std::get<2>(info.param);
                             return std::get<0>(info.param).name +
                                    (driver == GlDriver::llvmpipe ? "" : "On" + driverName(driver)) +
                                    launcherSuffix(std::get<1>(info.param));
                         });

// Under a real window manager the window is reparented into a frame, and the
// close comes from the manager on the user's behalf.
class WindowManager : public testing::TestWithParam<Launcher> {};

TEST_P(WindowManager, ClosesTheWindowOnRequest)
{
    const Launcher launcher = GetParam();
    if (const std::string why = whyCannotLaunch(launcher, {"Xvfb", "openbox", "wmctrl"}); !why.empty())
        GTEST_SKIP() << why;
    const std::vector<std::string> arguments = defaultCorners();
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    const Launch launch(launcher, x11Environment(server));
    const Process openbox(spawnFromDesktopSystem({"openbox", "--sm-disable"}, x11Environment(server)));
    ASSERT_TRUE(waitUntilWindowsAreManaged(x.get(), managerTimeout)) << readErr(openbox.child);

    Process orvalen(startProgram(launch, arguments));
    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U) << "openbox is " << (isRunning(openbox.child) ? "running" : "no longer running")
                          << "; its stderr: " << readErr(openbox.child);
    const Size size = windowSize(x.get(), window);
    EXPECT_EQ(size.width, windowWidth);
    EXPECT_EQ(size.height, windowHeight);
    expectTriangle(x.get(), window, cornersOf(arguments), firstViewport);

    const RunResult close =
        runFromDesktopSystem({"wmctrl", "-c", "Orvalen"}, x11Environment(server), endWait);
    EXPECT_FALSE(close.timedOut);
    EXPECT_EQ(close.ending.status, 0) << close.err;
    expectCleanExit(orvalen.child, endWait);
}

INSTANTIATE_TEST_SUITE_P(Launchers, WindowManager, testing::ValuesIn(bothLaunchers()),
                         [](const testing::TestParamInfo<Launcher> &info) {
                             return info.param == Launcher::native ? "Native" : "Wine";
                         });

#ifdef ORVALEN_OWN_BYTE_ORDER_XSERVER
// X.Org's GLX gives no GL context to a client of the other byte order (its
// byte-swapped CreateContextAttribsARB answers BadRequest), so a big-endian
// program cannot draw on a little-endian machine's X server, as over ssh -X
// or on XWayland. It must end there with status 1 and one line of its own,
// and leave no window open.
TEST(OtherByteOrder, EndsWithStatusOneAndOneLine)
{
    if (const std::string why = whyCannotLaunch(Launcher::native, {"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startMachineXServer();
    const XConnection x = connectTo(server.display);
    const Launch launch(Launcher::native, x11Environment(server));

    Process orvalen(startProgram(launch, {"-0.5", "-0.5", "0.5", "-0.5", "0", "0.5"}));
    const std::optional<Ending> ending = waitFor(orvalen.child, milliseconds(60000));

    ASSERT_TRUE(ending.has_value()) << "still running";
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 1);
    const std::string err = readErr(orvalen.child);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("orvalen: cannot open a window: ", 0), 0U) << err;
    EXPECT_FALSE(findWindow(x.get(), "Orvalen").has_value());
}
#endif

} // namespace
