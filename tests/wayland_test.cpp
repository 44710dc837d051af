// The same orvalen binary on GLFW's Wayland build, and on its usual X11 build
// through XWayland, under the Wayland desktops: weston at output scale 1 and
// 2; sway, tiled and floating, KWin and mutter at 1, 1.5 and 2; and cage, the
// kiosk. The picture must keep its size in screen units and its background
// must be opaque: both go wrong only where the compositor scales buffers and
// uses their alpha. Then each desktop going away under the program.
#include "cage.hpp"
#include "compositor.hpp"
#include "desktop_system.hpp"
#include "expectations.hpp"
#include "kwin.hpp"
#include "mutter.hpp"
#include "orvalen.hpp"
#include "picture.hpp"
#include "process.hpp"
#include "sway.hpp"
#include "window_probe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>
#include <vector>

using namespace testsupport;

namespace {

constexpr int tolerance = 6;
constexpr const char *glfwWaylandDir = ORVALEN_GLFW_WAYLAND_DIR;

// Why the Wayland cases cannot run here, or nothing when they can.
std::string whyNotRunnable()
{
    if (std::string why = whyNoCompositor(); !why.empty())
        return why;
    if (!std::filesystem::exists(std::string(glfwWaylandDir) + "/libglfw.so.3")) {
        std::ifstream whyFile(std::string(glfwWaylandDir) + "/why");
        std::string why;
        std::getline(whyFile, why);
        return why.empty() ? "GLFW's Wayland build is not in " + std::string(glfwWaylandDir) : why;
    }
    return {};
}

// Whether the process has the library at path mapped.
bool hasMapped(pid_t pid, const std::string &path)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(path) != std::string::npos)
            return true;
    return false;
}

// Where the triangle's bounding box lies in the window's content, in output
// pixels: one unit of x is 240 screen units, one of y 160, y counted upward.
Box boxInContent(Corners corners, double scale)
{
    const double left = std::min({corners[0], corners[2], corners[4]});
    const double right = std::max({corners[0], corners[2], corners[4]});
    const double bottom = std::min({corners[1], corners[3], corners[5]});
    const double top = std::max({corners[1], corners[3], corners[5]});
    return {static_cast<int>(std::lround((left + 1) * 240 * scale)),
            static_cast<int>(std::lround((1 - top) * 160 * scale)),
            static_cast<int>(std::lround((right - left) * 240 * scale)),
            static_cast<int>(std::lround((top - bottom) * 160 * scale))};
}

// Where the window's content was found on the output, and how it compared.
struct ContentMatch {
    Comparison comparison;
    Box content;
};

// Compares the window's content, scale times 480 by 320 pixels, with the expected
// picture. The content's place is found from the triangle's bounding box, up to
// the pixel or two that the box's ends can be off by; the best fit is returned.
// With resampled, the compositor scaled the window's pixels to the output (up
// from 480 by 320, or down from a larger buffer at a fractional scale): its
// filter blends the outermost pixels with the frame's, left out as a rim, and
// widens the triangle's edges by the scale. A frame that the compositor draws
// over the content's outermost pixels, overlap of them, is left out likewise.
ContentMatch compareContent(const Image &shot, Box triangle, Corners corners, double scale, bool resampled,
                            int overlap)
{
    const int rim = std::max(resampled ? static_cast<int>(std::ceil(scale)) - 1 : 0, overlap);
    const double edgeMargin = resampled ? 1.5 * scale : 1.5;
    const Viewport viewport{-rim, -rim, static_cast<int>(std::lround(480 * scale)),
                            static_cast<int>(std::lround(320 * scale))};
    const Box expected = boxInContent(corners, scale);
    const int left = triangle.x - expected.x + rim;
    const int top = triangle.y - expected.y + rim;
    ContentMatch best;
    best.comparison.mismatches = -1;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const Box content{left + dx, top + dy, viewport.width - (2 * rim), viewport.height - (2 * rim)};
            if (content.x < 0 || content.y < 0 || content.x + content.width > shot.width ||
                content.y + content.height > shot.height)
                continue;
            const Comparison c =
                compareWithTriangle(crop(shot, content), corners, viewport, tolerance, edgeMargin);
            if (best.comparison.mismatches < 0 || c.mismatches < best.comparison.mismatches)
                best = {c, Box{content.x - rim, content.y - rim, viewport.width, viewport.height}};
        }
    }
    return best;
}

// Waits for a screenshot in which the triangle has its size in screen units,
// then checks every pixel of the window's content against the expected picture,
// background included: a transparent background would show weston's grey
// through it. Returns the screenshot and where the triangle and the content
// were found; found is false when no triangle came. Resampled and overlap are
// as for compareContent; shoot takes the compositor's screenshots.
struct OnOutput {
    bool found = false;
    Image shot;
    Box triangle;
    Box content;
};
using Shooter = Image (*)(const Compositor &);
OnOutput expectTriangleOnOutput(const Compositor &compositor, Shooter shoot, const Child &orvalen,
                                Corners corners, double scale, bool resampled, int overlap = 0)
{
    const int width = boxInContent(corners, scale).width;
    const int height = boxInContent(corners, scale).height;
    Image shot;
    std::optional<Box> box;
    ContentMatch match;
    // A desktop may show a frame or two of the window on the way to its final
    // state (at the scale first met, before its frame is drawn): the picture
    // is taken once it has its size and matches, or as it last was.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && isRunning(orvalen)) {
        shot = shoot(compositor);
        box = colouredBox(shot);
        if (box && std::abs(box->width - width) <= 2 && std::abs(box->height - height) <= 2) {
            match = compareContent(shot, *box, corners, scale, resampled, overlap);
            if (match.comparison.mismatches == 0)
                break;
        }
        std::this_thread::sleep_for(milliseconds(200));
    }
    EXPECT_TRUE(isRunning(orvalen)) << readErr(orvalen);
    EXPECT_TRUE(box.has_value()) << "no triangle in the screenshot";
    if (!box)
        return {};
    EXPECT_NEAR(box->width, width, 2);
    EXPECT_NEAR(box->height, height, 2);
    EXPECT_GT(match.comparison.inside, 0);
    EXPECT_GT(match.comparison.outside, 0);
    EXPECT_EQ(match.comparison.mismatches, 0) << match.comparison.examples;
    return OnOutput{true, shot, *box, match.content};
}

// Whether the fetched Wayland build is GLFW 3.4 or later. That one draws its
// title bar through libdecor where the compositor leaves that to clients; and
// it draws at a fractional scale in the output's own pixels: it asks for the
// surface's preferred scale (wp_fractional_scale_v1) and sizes the buffer by
// it, 720 by 480 at 150%, shown one to one through wp_viewporter, where GLFW
// 3.3 draws at the next whole scale, 960 by 640, which the compositor shrinks.
bool isGlfw34OrLater()
{
    const auto isNewer = [](const std::filesystem::directory_entry &entry) {
        const std::string name = entry.path().filename().string();
        return name.rfind("libglfw.so.3.", 0) == 0 && name != "libglfw.so.3.3" &&
               name.rfind("libglfw.so.3.3.", 0) != 0;
    };
    return std::any_of(std::filesystem::directory_iterator(glfwWaylandDir),
                       std::filesystem::directory_iterator(), isNewer);
}

// Whether a pixel belongs to a dark title bar: its dark face or its light
// writing, not weston's grey nor the shadow that fades into it.
bool isTitleBarPixel(Rgba p) { return std::max({p.r, p.g, p.b}) <= 48 || std::min({p.r, p.g, p.b}) >= 160; }

// What is wrong with the title bar above the content, or nothing: it must be
// a band as wide as the content, of a title bar's height, with light writing
// (the title "Orvalen") in its middle fifth, where neither the edges nor the
// buttons on the right reach.
std::string titleBarProblem(const Image &shot, Box content, int scale)
{
    int barHeight = 0;
    for (int y = content.y - 1; y >= 0; --y, ++barHeight) {
        int bar = 0;
        for (int x = content.x; x < content.x + content.width; ++x)
            bar += isTitleBarPixel(pixelAt(shot, x, y)) ? 1 : 0;
        if (bar * 10 < content.width * 9)
            break;
    }
    if (barHeight < 12 * scale)
        return "no title bar above the content (" + std::to_string(barHeight) + " rows)";
    if (barHeight > 64 * scale)
        return "more than a title bar above the content";
    int writing = 0;
    for (int y = content.y - barHeight; y < content.y; ++y)
        for (int x = content.x + (content.width * 2 / 5); x < content.x + (content.width * 3 / 5); ++x)
            writing += std::min({pixelAt(shot, x, y).r, pixelAt(shot, x, y).g, pixelAt(shot, x, y).b}) >= 160
                           ? 1
                           : 0;
    return writing >= 20 * scale ? std::string() : "no title in the middle of the title bar";
}

// Names a case by its output scale.
std::string scaleName(const testing::TestParamInfo<int> &info)
{
    return "Scale" + std::to_string(info.param);
}

// GLFW's Wayland build, a Wayland client of its own.
class WaylandWindow : public testing::TestWithParam<int> {};

TEST_P(WaylandWindow, ShowsTheTriangleAtItsSizeInScreenUnitsOnOpaqueBlack)
{
    if (const std::string why = whyNotRunnable(); !why.empty())
        GTEST_SKIP() << why;
    const int scale = GetParam();
    const Corners corners = cornersOf(defaultCorners());
    const Compositor weston = startCompositor(scale);
    const Process orvalen(
        spawn(orvalenCommand(defaultCorners()), waylandEnvironment(weston, glfwWaylandDir)));

    const OnOutput found = expectTriangleOnOutput(weston, screenshot, orvalen.child, corners, scale, false);
    ASSERT_TRUE(found.found);
    EXPECT_TRUE(hasMapped(orvalen.child.pid, std::string(glfwWaylandDir) + "/libglfw.so.3"))
        << "orvalen did not load GLFW's Wayland build";
    // weston leaves decorations to its clients. libdecor may finish the bar a
    // moment after the content shows, so later screenshots may show it.
    if (isGlfw34OrLater()) {
        std::string problem = titleBarProblem(found.shot, found.content, scale);
        waitUntil(
            milliseconds(5000),
            [&] {
                if (problem.empty())
                    return true;
                const Image shot = screenshot(weston);
                problem = shot.width > 0 ? titleBarProblem(shot, found.content, scale) : "no screenshot came";
                return problem.empty();
            },
            milliseconds(100));
        EXPECT_EQ(problem, "");
    }

    // It keeps drawing until it is ended.
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_TRUE(isRunning(orvalen.child));
    const std::optional<Box> later = colouredBox(screenshot(weston));
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->x, found.triangle.x);
    EXPECT_EQ(later->y, found.triangle.y);
    // Nothing on standard error: no library complains on the way (libdecor
    // does when it finds no plugin to draw the title bar with).
    EXPECT_EQ(readErr(orvalen.child), "");
}

INSTANTIATE_TEST_SUITE_P(OutputScale, WaylandWindow, testing::Values(1, 2), scaleName);

// The usual X11 build on a Wayland desktop, through the compositor's XWayland,
// as most Linux users meet it. XWayland shows X clients at scale 1 and the
// compositor scales them up, so the picture keeps its size in screen units.
class XwaylandWindow : public testing::TestWithParam<int> {};

TEST_P(XwaylandWindow, ShowsTheTriangleOnOpaqueBlackAndClosesOnRequest)
{
    if (const std::string why = whyNoXwayland(); !why.empty())
        GTEST_SKIP() << why;
    const int scale = GetParam();
    const Corners corners = cornersOf(defaultCorners());
    const Compositor weston = startCompositor(scale, true);
    Process orvalen(spawn(orvalenCommand(defaultCorners()), xwaylandEnvironment(weston)));

    const bool found =
        expectTriangleOnOutput(weston, screenshot, orvalen.child, corners, scale, scale > 1).found;
    ASSERT_TRUE(found) << readErr(weston.process->child);
    EXPECT_FALSE(hasMapped(orvalen.child.pid, std::string(glfwWaylandDir) + "/libglfw.so.3"))
        << "orvalen loaded GLFW's Wayland build, not the X11 one";

    // The close a user asks for, through XWayland's display: weston's window
    // manager passes WM_DELETE_WINDOW on, as any X window manager does.
    const XConnection x = connectTo(weston.xDisplay);
    const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", milliseconds(15000));
    ASSERT_TRUE(window.has_value());
    requestClose(x.get(), *window);
    expectCleanExit(orvalen.child, milliseconds(10000));
}

INSTANTIATE_TEST_SUITE_P(OutputScale, XwaylandWindow, testing::Values(1, 2), scaleName);

// One case of the desktop table: a compositor, how it places the window, the
// build, and the output scale.
enum class Desktop : std::uint8_t { weston, swayTiled, swayFloating, kwin, mutter };
struct DesktopCase {
    Desktop desktop;
    bool native; // GLFW's Wayland build, or the X11 build through XWayland
    double scale;
};

// The desktop's name, as GoogleTest prints a case ("sway tiled"), or as a
// case's name has it ("SwayTiled").
std::string desktopName(Desktop desktop, bool asIdentifier)
{
    switch (desktop) {
    case Desktop::weston:
        return asIdentifier ? "Weston" : "weston";
    case Desktop::swayTiled:
        return asIdentifier ? "SwayTiled" : "sway tiled";
    case Desktop::swayFloating:
        return asIdentifier ? "SwayFloating" : "sway floating";
    case Desktop::kwin:
        return "KWin";
    case Desktop::mutter:
        return asIdentifier ? "Mutter" : "mutter";
    }
    return {};
}

// Prints a case as GoogleTest reports it, as in "sway tiled, Wayland, scale 1.5".
void PrintTo(DesktopCase c, std::ostream *out)
{
    *out << desktopName(c.desktop, false) << (c.native ? ", Wayland" : ", XWayland") << ", scale " << c.scale;
}

// Names a case, as in SwayTiledWaylandScale1_5.
std::string caseName(const testing::TestParamInfo<DesktopCase> &info)
{
    const DesktopCase c = info.param;
    std::string scale = std::to_string(static_cast<int>(c.scale));
    if (c.scale != std::floor(c.scale))
        scale += "_" + std::to_string(static_cast<int>(std::lround((c.scale - std::floor(c.scale)) * 10)));
    return desktopName(c.desktop, true) + (c.native ? "Wayland" : "Xwayland") + "Scale" + scale;
}

// Why the case cannot run here, or nothing when it can.
std::string whyNotRunnable(DesktopCase c)
{
    std::string why;
    switch (c.desktop) {
    case Desktop::weston:
        return c.native ? whyNotRunnable() : whyNoXwayland();
    case Desktop::kwin:
        why = whyNoKwin(!c.native);
        break;
    case Desktop::mutter:
        why = whyNoMutter(!c.native);
        break;
    case Desktop::swayTiled:
    case Desktop::swayFloating:
        why = whyNoSway(!c.native);
        break;
    }
    if (!why.empty())
        return why;
    return c.native ? whyNotRunnable() : std::string();
}

// Starts the case's compositor, with XWayland for the X11 build.
Compositor startDesktop(DesktopCase c)
{
    if (c.desktop == Desktop::weston)
        return startCompositor(static_cast<int>(c.scale), !c.native);
    if (c.desktop == Desktop::kwin)
        return startKwin(c.scale, !c.native);
    if (c.desktop == Desktop::mutter)
        return startMutter(c.scale, !c.native);
    return startSway(c.scale, c.desktop == Desktop::swayTiled ? SwayLayout::tiled : SwayLayout::floating,
                     !c.native);
}

// How the desktop's screenshots are taken.
Shooter shooterOf(Desktop desktop)
{
    switch (desktop) {
    case Desktop::weston:
        return screenshot;
    case Desktop::kwin:
        return hostScreenshot;
    case Desktop::mutter:
        return mutterScreenshot;
    case Desktop::swayTiled:
    case Desktop::swayFloating:
        break;
    }
    return grimScreenshot;
}

// Closes the process's window as the desktop's own close command does; whether
// the desktop took the command.
bool closeThroughDesktop(const Compositor &compositor, Desktop desktop, pid_t pid)
{
    if (desktop == Desktop::mutter)
        return mutterClose(compositor);
    return desktop == Desktop::kwin ? kwinClose(compositor, pid) : swayClose(compositor, pid);
}

// orvalen on the case's compositor, in the case's build.
Child startOrvalenOn(const Compositor &compositor, DesktopCase c)
{
    return spawn(orvalenCommand(defaultCorners()),
                 c.native ? waylandEnvironment(compositor, glfwWaylandDir) : xwaylandEnvironment(compositor));
}

// Whether the compositor scales the window's pixels to the output: the X11
// build draws at the scale told through Xft.dpi (1 when none is), which the
// compositor scales up to the output's; at a fractional scale the Wayland
// build's buffer has more pixels than the output gives it, unless GLFW and
// the desktop both speak the fractional-scale protocol: Debian 12's KWin 5.27
// does, its mutter 43 and sway's wlroots 0.15 do not, and Debian 13's and
// testing's mutter, KWin and wlroots all do.
bool isResampled(DesktopCase c, const Compositor &compositor)
{
    if (!c.native)
        return c.scale != compositor.x11Scale;
    return c.scale != std::floor(c.scale) && !isGlfw34OrLater();
}

// How many of the window's outermost pixels the desktop's own frame covers:
// mutter draws a line of its frame over the X11 window's edge at scale 1.
int frameOverlap(DesktopCase c) { return c.desktop == Desktop::mutter && !c.native && c.scale == 1 ? 1 : 0; }

// Expects every pixel of the band to be black: the window's own, cleared.
void expectBlack(const Image &shot, Box band, const char *where)
{
    if (band.width <= 0 || band.height <= 0)
        return;
    EXPECT_TRUE(isAllBlack(crop(shot, band), tolerance)) << where << " is not black";
}

// Expects the pixel to be the desktop's grey background.
void expectBackground(const Image &shot, int x, int y)
{
    const Rgba p = pixelAt(shot, x, y);
    EXPECT_TRUE(std::abs(p.r - 0x80) <= tolerance && std::abs(p.g - 0x80) <= tolerance &&
                std::abs(p.b - 0x80) <= tolerance)
        << "at " << x << "," << y << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b);
}

// Whether the pixel is the window's black.
bool isBlackAt(const Image &shot, int x, int y)
{
    const Rgba p = pixelAt(shot, x, y);
    return std::max({p.r, p.g, p.b}) <= tolerance;
}

// Expects the pixel to be something other than the window's black.
void expectNotBlack(const Image &shot, int x, int y)
{
    EXPECT_FALSE(isBlackAt(shot, x, y))
        << "black at " << x << "," << y << ": the window is larger than its content";
}

// Waits until the triangle is where a tiled or full-screen window puts it, at
// the lower left of the output (up to footGap pixels above its foot): the
// window first shows at the size it asked for, until the tiling reaches it.
void waitUntilTiled(const Compositor &sway, const Child &orvalen, Corners corners, double scale,
                    int footGap = 0)
{
    const Box expected = boxInContent(corners, scale);
    const int contentHeight = static_cast<int>(std::lround(320 * scale));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && isRunning(orvalen)) {
        const Image shot = grimScreenshot(sway);
        const std::optional<Box> box = colouredBox(shot);
        const int gap = box ? shot.height - contentHeight + expected.y - box->y : -1;
        if (box && std::abs(box->x - expected.x) <= 2 && gap >= -2 && gap <= footGap + 2)
            return;
        std::this_thread::sleep_for(milliseconds(100));
    }
}

// Expects the window to fill the output, black, with the picture at its
// lower left: a tiled or full-screen window. Up to footGap pixels of the
// output's foot may lie below the window.
void expectPictureAtLowerLeftOnBlack(const OnOutput &found, int footGap = 0)
{
    const Box content = found.content;
    const Image &shot = found.shot;
    EXPECT_NEAR(content.x, 0, 1);
    EXPECT_LE(content.y + content.height, shot.height + 1);
    EXPECT_GE(content.y + content.height, shot.height - footGap - 1);
    expectBlack(shot, {0, 0, shot.width, content.y - 1}, "the window above the picture");
    const int right = content.x + content.width + 1;
    expectBlack(shot, {right, content.y, shot.width - right, shot.height - content.y},
                "the window beside it");
}

// The desktops people use: sway, the usual wlroots desktop, and KDE's KWin.
// Tiled, sway gives the window the whole output: the picture keeps its 480 by
// 320 screen units at the lower left, on black. Floating, and on KWin, the
// window is 480 by 320 screen units on the desktop's grey. Either way it
// closes with status 0 when the desktop's close command asks it to.
class DesktopWindow : public testing::TestWithParam<DesktopCase> {};

TEST_P(DesktopWindow, ShowsTheTriangleAtItsSizeInScreenUnitsAndClosesOnRequest)
{
    const DesktopCase c = GetParam();
    if (const std::string why = whyNotRunnable(c); !why.empty())
        GTEST_SKIP() << why;
    const Corners corners = cornersOf(defaultCorners());
    const Compositor desktop = startDesktop(c);
    if (c.desktop == Desktop::kwin) {
        ASSERT_EQ(kwinOutputScale(desktop), c.scale) << "KWin's output is not at the scale asked";
    }
    if (c.desktop == Desktop::mutter) {
        ASSERT_EQ(mutterOutputScale(desktop), c.scale) << "mutter's output is not at the scale asked";
    }
    Process orvalen(startOrvalenOn(desktop, c));
    if (c.desktop == Desktop::swayTiled)
        waitUntilTiled(desktop, orvalen.child, corners, c.scale);

    const OnOutput found = expectTriangleOnOutput(desktop, shooterOf(c.desktop), orvalen.child, corners,
                                                  c.scale, isResampled(c, desktop), frameOverlap(c));
    ASSERT_TRUE(found.found);
    EXPECT_EQ(hasMapped(orvalen.child.pid, std::string(glfwWaylandDir) + "/libglfw.so.3"), c.native);
    const Box content = found.content;
    const Image &shot = found.shot;
    if (c.desktop == Desktop::swayTiled) {
        expectPictureAtLowerLeftOnBlack(found);
    } else if (c.desktop == Desktop::swayFloating) {
        expectBackground(shot, content.x - 2, content.y + (content.height / 2));
        expectBackground(shot, content.x + content.width + 1, content.y + (content.height / 2));
        expectBackground(shot, content.x + (content.width / 2), content.y - 2);
        expectBackground(shot, content.x + (content.width / 2), content.y + content.height + 1);
    } else {
        // KWin and mutter: the desktop, or the frame or shadow that a
        // decoration draws, ends the black at the content's sides and foot (a
        // title bar is on top).
        expectNotBlack(shot, content.x - 2, content.y + (content.height / 2));
        expectNotBlack(shot, content.x + content.width + 1, content.y + (content.height / 2));
        // mutter 50's frame ends a scaled X11 window with a light line, then
        // a black one.
        const int foot = content.y + content.height;
        const int middle = content.x + (content.width / 2);
        if (isBlackAt(shot, middle, foot))
            expectNotBlack(shot, middle, foot + 1);
    }
    if (c.native) {
        EXPECT_EQ(readErr(orvalen.child), "");
    }

    ASSERT_TRUE(closeThroughDesktop(desktop, c.desktop, orvalen.child.pid));
    expectCleanExit(orvalen.child, milliseconds(10000));
}

// The desktop table: each desktop, build and scale.
std::vector<DesktopCase> desktopCases()
{
    return {
        DesktopCase{Desktop::swayTiled, true, 1},      DesktopCase{Desktop::swayTiled, false, 1},
        DesktopCase{Desktop::swayFloating, true, 1},   DesktopCase{Desktop::swayFloating, false, 1},
        DesktopCase{Desktop::swayFloating, true, 1.5}, DesktopCase{Desktop::swayFloating, false, 1.5},
        DesktopCase{Desktop::swayTiled, true, 1.5},    DesktopCase{Desktop::swayFloating, true, 2},
        DesktopCase{Desktop::swayFloating, false, 2},  DesktopCase{Desktop::swayTiled, false, 2},
        DesktopCase{Desktop::kwin, true, 1},           DesktopCase{Desktop::kwin, false, 1},
        DesktopCase{Desktop::kwin, true, 1.5},         DesktopCase{Desktop::kwin, false, 1.5},
        DesktopCase{Desktop::kwin, true, 2},           DesktopCase{Desktop::kwin, false, 2},
        DesktopCase{Desktop::mutter, true, 1},         DesktopCase{Desktop::mutter, false, 1},
        DesktopCase{Desktop::mutter, true, 1.5},       DesktopCase{Desktop::mutter, false, 1.5},
        DesktopCase{Desktop::mutter, true, 2},         DesktopCase{Desktop::mutter, false, 2},
    };
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWindow, testing::ValuesIn(desktopCases()), caseName);

// Expects the ending of a program whose compositor went away: status 1 and
// one line that says why (on Wayland that the display was lost; on XWayland
// that the X connection broke, or that the window went first, as a
// compositor that shuts down in order may destroy it; the usual build of
// GLFW 3.4 and later may be on either), never 0 as if the user had closed
// the window. A compositor that shuts down in order may first ask
// its windows to close (sway 1.10 and cage 0.2.0 do, on SIGTERM); where
// closeAllowed, status 0 with nothing written is that close, done as any other.
void expectLostOrClosed(int status, const std::string &err, bool native, bool closeAllowed)
{
    if (closeAllowed && status == 0) {
        EXPECT_EQ(err, "");
        return;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    if (native) {
        EXPECT_EQ(err.rfind("orvalen: lost the display: Wayland: ", 0), 0U) << err;
    } else {
        EXPECT_TRUE(err.rfind("orvalen: lost the display: ", 0) == 0 ||
                    err.rfind("orvalen: lost the window: X11: ", 0) == 0)
            << err;
    }
}

// The kiosk: cage runs the program as its one application, full-screen, at
// scale 1 (cage offers no other). The picture keeps its 480 by 320 screen
// units at the lower left of the black screen. A kiosk has no close; when
// cage itself ends, so does the program, as expectLostOrClosed says.
class KioskWindow : public testing::TestWithParam<bool> {};

TEST_P(KioskWindow, FillsTheScreenWithThePictureAtItsLowerLeftAndEndsWhenCageEnds)
{
    const bool native = GetParam();
    if (const std::string why = whyNoCage(!native); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = native ? whyNotRunnable() : std::string(); !why.empty())
        GTEST_SKIP() << why;
    const Corners corners = cornersOf(defaultCorners());
    const Compositor cage = startCage(orvalenCommand(defaultCorners()), native, glfwWaylandDir);
    const Child &running = cage.process->child; // cage ends with its application
    // cage 0.2.0 (Debian 13) shows either build's window 25 pixels short of
    // the screen's foot; 0.1.4 fills the screen.
    constexpr int footGap = 25;
    waitUntilTiled(cage, running, corners, 1, footGap);
    const OnOutput found = expectTriangleOnOutput(cage, grimScreenshot, running, corners, 1, false);
    ASSERT_TRUE(found.found);
    expectPictureAtLowerLeftOnBlack(found, footGap);

    // cage alone, not its application, in order: the program must find its
    // display gone, or be asked to close first.
    ASSERT_EQ(kill(programPid(cage.process->child), SIGTERM), 0);
    std::optional<KioskEnding> ending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(ending = kioskEnding(cage)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    ASSERT_TRUE(ending.has_value()) << "still running 10 s after cage ended";
    expectLostOrClosed(ending->status, ending->err, native, true);
}

INSTANTIATE_TEST_SUITE_P(Builds, KioskWindow, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "Wayland" : "Xwayland";
                         });

// The compositor goes away under the window: killed, as on a crash, or ended
// by SIGTERM, as at the end of a session, when it may send its last events
// just before it closes the connection, or ask the window to close. The
// program must end as expectLostOrClosed says, and never hang.
using LostCase = std::tuple<DesktopCase, int>;
class CompositorLost : public testing::TestWithParam<LostCase> {};

TEST_P(CompositorLost, EndsTheProgramWithStatus1AndOneLineUnlessAskedToClose)
{
    const DesktopCase c = std::get<0>(GetParam());
    const int signal = std::get<1>(GetParam());
    if (const std::string why = whyNotRunnable(c); !why.empty())
        GTEST_SKIP() << why;
    const Corners corners = cornersOf(defaultCorners());
    const Compositor compositor = startDesktop(c);
    Process orvalen(startOrvalenOn(compositor, c));
    ASSERT_TRUE(expectTriangleOnOutput(compositor, shooterOf(c.desktop), orvalen.child, corners, 1, false,
                                       frameOverlap(c))
                    .found);

    // The compositor and the XWayland it started, at once; for mutter, once
    // the tests' own session with it has ended, which a desktop's end would
    // not have open.
    if (c.desktop == Desktop::mutter)
        mutterEndSession(compositor);
    ASSERT_EQ(kill(-compositor.process->child.pid, signal), 0);
    const std::optional<Ending> ending = waitFor(orvalen.child, milliseconds(10000));
    ASSERT_TRUE(ending.has_value()) << "still running 10 s after its compositor went away";
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status;
    expectLostOrClosed(ending->status, readErr(orvalen.child), c.native, signal == SIGTERM);
}

// The lost-compositor table: each desktop killed under either build, and
// ended by SIGTERM under the Wayland build only. SIGTERM on XWayland ends the
// program in Xlib too, but after XWayland has destroyed the window, and
// Xlib's report of the failed request is several lines.
std::vector<LostCase> lostCases()
{
    return {
        LostCase{{Desktop::weston, true, 1}, SIGKILL},
        LostCase{{Desktop::weston, false, 1}, SIGKILL},
        LostCase{{Desktop::weston, true, 1}, SIGTERM},
        LostCase{{Desktop::swayFloating, true, 1}, SIGKILL},
        LostCase{{Desktop::swayFloating, false, 1}, SIGKILL},
        LostCase{{Desktop::swayFloating, true, 1}, SIGTERM},
        LostCase{{Desktop::kwin, true, 1}, SIGKILL},
        LostCase{{Desktop::kwin, false, 1}, SIGKILL},
        LostCase{{Desktop::kwin, true, 1}, SIGTERM},
        LostCase{{Desktop::mutter, true, 1}, SIGKILL},
        LostCase{{Desktop::mutter, false, 1}, SIGKILL},
        LostCase{{Desktop::mutter, true, 1}, SIGTERM},
    };
}

// Names a lost-compositor case, as in KWinWaylandScale1Ended.
std::string lostCaseName(const testing::TestParamInfo<LostCase> &info)
{
    const DesktopCase c = std::get<0>(info.param);
    return caseName({c, info.index}) + (std::get<1>(info.param) == SIGKILL ? "Killed" : "Ended");
}

INSTANTIATE_TEST_SUITE_P(Desktops, CompositorLost, testing::ValuesIn(lostCases()), lostCaseName);

} // namespace
