// The triangle in real windows: each test starts its own X server, runs orvalen
// on it, reads the window's pixels back and closes it as a window manager does.
#include "desktop_system.hpp"
#include "expectations.hpp"
#include "orvalen.hpp"
#include "picture.hpp"
#include "process.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <thread>
#include <tuple>

using namespace testsupport;

namespace {

constexpr milliseconds startTimeout(15000);
constexpr milliseconds pictureTimeout(10000);
constexpr milliseconds closeTimeout(10000);
constexpr milliseconds managerTimeout(60000); // openbox's start-up, on a busy machine
constexpr int tolerance = 6;
const Viewport firstViewport{0, 0, 480, 320};

// Finds the Orvalen window, failing the test when it does not appear.
WindowId orvalenWindow(XLink *x, const Child &child)
{
    const std::optional<WindowId> window = waitForWindow(x, "Orvalen", startTimeout);
    EXPECT_TRUE(window.has_value()) << "no window titled Orvalen; orvalen is "
                                    << (isRunning(child) ? "running" : "no longer running")
                                    << "; stderr: " << readErr(child);
    return window.value_or(0U);
}

// Waits for the window to show the triangle and checks every pixel that can be called.
void expectTriangle(XLink *x, WindowId window, Corners corners, Viewport viewport)
{
    const Image image = captureUntil(x, window, pictureTimeout, [&](const Image &shot) {
        return compareWithTriangle(shot, corners, viewport, tolerance).mismatches == 0;
    });
    const Comparison result = compareWithTriangle(image, corners, viewport, tolerance);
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
        captureUntil(x, window, pictureTimeout, [](const Image &shot) { return isAllBlack(shot, 0); });
    EXPECT_FALSE(image.pixels.empty());
    EXPECT_TRUE(isAllBlack(image, 0));
}

struct TriangleCase {
    std::string name;
    std::vector<std::string> arguments;
    Corners corners{}; // what the arguments mean
};

// Shows a case by its name in test listings.
void PrintTo(const TriangleCase &c, std::ostream *out) { *out << c.name; }

// The table runs on each of Mesa's software rasterisers, chosen by name:
// llvmpipe (Mesa's default) and softpipe, which rasterises on its own code.
class TriangleWindow : public testing::TestWithParam<std::tuple<TriangleCase, std::string>> {};

TEST_P(TriangleWindow, ShowsTheBlendedTriangleOnBlackAndClosesCleanly)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const TriangleCase c = std::get<0>(GetParam());
    const std::string driver = std::get<1>(GetParam());
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    std::vector<std::string> env = x11Environment(server);
    env.push_back("GALLIUM_DRIVER=" + driver);
    Process orvalen(spawn(orvalenCommand(c.arguments), env));

    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U);
    const Size size = windowSize(x.get(), window);
    EXPECT_EQ(size.width, 480);
    EXPECT_EQ(size.height, 320);
    expectTriangle(x.get(), window, c.corners, firstViewport);

    requestClose(x.get(), window);
    expectCleanExit(orvalen.child, closeTimeout);
}

// Builds a case whose arguments are plain numbers.
TriangleCase numeric(std::string name, std::vector<std::string> arguments)
{
    const Corners corners = cornersOf(arguments);
    return {std::move(name), std::move(arguments), corners};
}

INSTANTIATE_TEST_SUITE_P(
    Corners, TriangleWindow,
    testing::Combine(testing::Values(numeric("CounterClockwise", {"-0.5", "-0.5", "0.5", "-0.5", "0", "0.5"}),
                                     numeric("Clockwise", {"-0.5", "-0.5", "0", "0.5", "0.5", "-0.5"}),
                                     numeric("BeyondTheEdges",
                                             {"-1.6", "-1.4", "1.8", "-0.2", "-0.3", "1.5"}),
                                     numeric("Offset", {"0.1", "0.9", "-0.9", "-0.8", "0.95", "-0.1"}),
                                     // Lenient reading end to end: an option, a leading space, trailing
                                     // text, an exponent, an empty argument and a decimal comma.
                                     TriangleCase{"LenientText",
                                                  {"--help", " -0.75", "0.5xyz", "1e-1", "", "0,5"},
                                                  {0.0, -0.75, 0.5, 0.1, 0.0, 0.0}}),
                     testing::Values("llvmpipe", "softpipe")),
    [](const testing::TestParamInfo<std::tuple<TriangleCase, std::string>> &info) {
        return std::get<0>(info.param).name + "On" + std::get<1>(info.param);
    });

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
    expectCleanExit(orvalen.child, closeTimeout);
}

INSTANTIATE_TEST_SUITE_P(Corners, DegenerateTriangle,
                         testing::Values(numeric("EqualCorners", {"0.2", "0.2", "0.2", "0.2", "0.2", "0.2"}),
                                         numeric("Collinear", {"-0.5", "-0.5", "0", "0", "0.5", "0.5"})),
                         [](const testing::TestParamInfo<TriangleCase> &info) { return info.param.name; });

class NonFiniteCorners : public testing::TestWithParam<TriangleCase> {};

// Infinities and NaN reach GL as they are; whatever GL makes of them, the program
// must neither crash nor hang.
TEST_P(NonFiniteCorners, OpenTheWindowAndCloseCleanly)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    Process orvalen(startOrvalen(server, GetParam().arguments));

    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U);
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_TRUE(isRunning(orvalen.child));
    EXPECT_EQ(windowSize(x.get(), window).width, 480);

    requestClose(x.get(), window);
    expectCleanExit(orvalen.child, closeTimeout);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, NonFiniteCorners,
    testing::Values(TriangleCase{"Overflow", {"1e400", "-1e400", "0", "0.5", "-0.5", "0"}, {}},
                    TriangleCase{"Infinities", {"inf", "-inf", "-inf", "inf", "0", "0"}, {}},
                    TriangleCase{"NaN", {"nan", "0", "0.5", "nan", "-0.5", "-0.5"}, {}}),
    [](const testing::TestParamInfo<TriangleCase> &info) { return info.param.name; });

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
    expectCleanExit(orvalen.child, closeTimeout);
}

// A display that publishes its scale as Xft.dpi, as GNOME and the other HiDPI
// X11 desktops do: the window keeps 480 by 320 screen units, so it gets that
// many more pixels, and the picture fills it at that size. Where no scale is
// published, nothing changes. GLFW 3.2 cannot read the scale: there the
// window is 480 by 320 pixels whatever is published.
struct ScaleCase {
    std::string name;
    int dpi = 0; // 0: none published
    int width = 0;
    int height = 0;
};

// Whether the GLFW built against scales the window by Xft.dpi (3.3 and later).
constexpr bool glfwScalesByDpi = ORVALEN_GLFW_MINOR >= 3;

// The case as the GLFW built against shows it.
ScaleCase asThisGlfwScales(ScaleCase c)
{
    if (!glfwScalesByDpi) {
        c.width = 480;
        c.height = 320;
    }
    return c;
}

// Shows a case by its name in test listings.
void PrintTo(const ScaleCase &c, std::ostream *out) { *out << c.name; }

class ScaledXDisplay : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledXDisplay, SizesTheWindowAndThePictureByItsScale)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const ScaleCase c = asThisGlfwScales(GetParam());
    const std::vector<std::string> arguments = defaultCorners();
    const XServer server = startXServer(2048, 1536);
    const XConnection x = connectTo(server.display);
    if (c.dpi > 0)
        publishXftDpi(x.get(), c.dpi);
    Process orvalen(startOrvalen(server, arguments));

    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U);
    const Size size = windowSize(x.get(), window);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
    expectTriangle(x.get(), window, cornersOf(arguments), Viewport{0, 0, c.width, c.height});

    requestClose(x.get(), window);
    expectCleanExit(orvalen.child, closeTimeout);
}

INSTANTIATE_TEST_SUITE_P(XftDpi, ScaledXDisplay,
                         testing::Values(ScaleCase{"NonePublished", 0, 480, 320},
                                         ScaleCase{"Dpi96", 96, 480, 320}, ScaleCase{"Dpi144", 144, 720, 480},
                                         ScaleCase{"Dpi192", 192, 960, 640}),
                         [](const testing::TestParamInfo<ScaleCase> &info) { return info.param.name; });

// Under a real window manager the window is reparented into a frame, and the
// close comes from the manager on the user's behalf.
TEST(WindowManager, ClosesTheWindowOnRequest)
{
    if (const std::string why = whyMissing({"Xvfb", "openbox", "wmctrl"}); !why.empty())
        GTEST_SKIP() << why;
    const std::vector<std::string> arguments = defaultCorners();
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    const Process openbox(spawnFromDesktopSystem({"openbox", "--sm-disable"}, x11Environment(server)));
    ASSERT_TRUE(waitUntilWindowsAreManaged(x.get(), managerTimeout)) << readErr(openbox.child);

    Process orvalen(startOrvalen(server, arguments));
    const WindowId window = orvalenWindow(x.get(), orvalen.child);
    ASSERT_NE(window, 0U) << "openbox is " << (isRunning(openbox.child) ? "running" : "no longer running")
                          << "; its stderr: " << readErr(openbox.child);
    const Size size = windowSize(x.get(), window);
    EXPECT_EQ(size.width, 480);
    EXPECT_EQ(size.height, 320);
    expectTriangle(x.get(), window, cornersOf(arguments), firstViewport);

    const RunResult close =
        runFromDesktopSystem({"wmctrl", "-c", "Orvalen"}, x11Environment(server), closeTimeout);
    EXPECT_FALSE(close.timedOut);
    EXPECT_EQ(close.ending.status, 0) << close.err;
    expectCleanExit(orvalen.child, closeTimeout);
}

} // namespace
