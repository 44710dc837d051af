// The same orvalen binary on GLFW's Wayland build, and on its usual X11 build
// through XWayland, under each desktop of the table in desktops.cpp at each
// of its output scales, and under cage, the kiosk. The picture must keep its
// size in screen units and its background must be opaque: both go wrong only
// where the compositor scales buffers and uses their alpha. Then each desktop
// going away under the program.
#include "cage.hpp"
#include "compositor.hpp"
#include "desktop.hpp"
#include "desktop_system.hpp"
#include "expectations.hpp"
#include "facts.hpp"
#include "gl_driver.hpp"
#include "orvalen.hpp"
#include "picture.hpp"
#include "process.hpp"
#include "window_probe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace testsupport;

namespace {

constexpr const char *glfwWaylandDir = ORVALEN_GLFW_WAYLAND_DIR;

// Why GLFW's Wayland build cannot be run here, or nothing when it can.
std::string whyNoWaylandBuild()
{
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
// pixels: one unit of x is unitsAcross screen units, one of y unitsUp, y
// counted upward.
Box boxInContent(Corners corners, double scale)
{
    const double left = std::min({corners[0], corners[2], corners[4]});
    const double right = std::max({corners[0], corners[2], corners[4]});
    const double bottom = std::min({corners[1], corners[3], corners[5]});
    const double top = std::max({corners[1], corners[3], corners[5]});
    return {static_cast<int>(std::lround((left + 1) * unitsAcross * scale)),
            static_cast<int>(std::lround((1 - top) * unitsUp * scale)),
            static_cast<int>(std::lround((right - left) * unitsAcross * scale)),
            static_cast<int>(std::lround((top - bottom) * unitsUp * scale))};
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
    const Viewport viewport{-rim, -rim, static_cast<int>(std::lround(windowWidth * scale)),
                            static_cast<int>(std::lround(windowHeight * scale))};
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
                compareWithTriangle(crop(shot, content), corners, viewport, colourTolerance, edgeMargin);
            if (best.comparison.mismatches < 0 || c.mismatches < best.comparison.mismatches)
                best = {c, Box{content.x - rim, content.y - rim, viewport.width, viewport.height}};
        }
    }
    return best;
}

// Waits for a screenshot in which the triangle has its size in screen units,
// then checks every pixel of the window's content against the expected picture,
// background included: a transparent background would show the desktop's grey
// through it. Returns the screenshot and where the triangle and the content
// were found; found is false when no triangle came. Resampled and overlap are
// as for compareContent; shoot takes the compositor's screenshots.
struct OnOutput {
    bool found = false;
    Image shot;
    Box triangle;
    Box content;
};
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
    waitUntil(
        windowWait,
        [&] {
            if (!isRunning(orvalen))
                return true;
            shot = shoot(compositor);
            box = colouredBox(shot);
            if (!box || std::abs(box->width - width) > 2 || std::abs(box->height - height) > 2)
                return false;
            match = compareContent(shot, *box, corners, scale, resampled, overlap);
            return match.comparison.mismatches == 0;
        },
        milliseconds(200));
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

// One case of the desktop table: a desktop, the build, the output scale, and
// Mesa's driver: its default, llvmpipe, unless the case chooses another.
struct DesktopCase {
    Desktop desktop;
    bool native = true; // GLFW's Wayland build, or the X11 build through XWayland
    double scale = 1;
    GlDriver driver = GlDriver::llvmpipe;
};

// Whether the case chooses a driver of its own, and proves that it drew.
bool choosesDriver(const DesktopCase &c) { return c.driver != GlDriver::llvmpipe; }

// Prints a case as GoogleTest reports it, as in "sway tiled, Wayland, scale 1.5".
void PrintTo(const DesktopCase &c, std::ostream *out)
{
    *out << c.desktop.name << (c.native ? ", Wayland" : ", XWayland") << ", scale " << c.scale;
    if (choosesDriver(c))
        *out << ", " << driverName(c.driver);
}

// Names a case, as in SwayTiledWaylandScale1_5 or WestonXwaylandScale1Onzink.
std::string caseName(const DesktopCase &c)
{
    std::string scale = std::to_string(static_cast<int>(c.scale));
    if (c.scale != std::floor(c.scale))
        scale += "_" + std::to_string(static_cast<int>(std::lround((c.scale - std::floor(c.scale)) * 10)));
    return c.desktop.identifier + (c.native ? "Wayland" : "Xwayland") + "Scale" + scale +
           (choosesDriver(c) ? "On" + driverName(c.driver) : "");
}

// Why the case cannot run here, or nothing when it can.
std::string whyNotRunnable(const DesktopCase &c)
{
    if (std::string why = c.desktop.whyNot(!c.native); !why.empty())
        return why;
    if (std::string why = whyDriverMissing(c.driver); !why.empty())
        return why;
    return c.native ? whyNoWaylandBuild() : std::string();
}

// orvalen on the case's compositor, in the case's build, with the case's
// driver and the probe that proves it, when it chooses one.
Child startOrvalenOn(const Compositor &compositor, const DesktopCase &c)
{
    std::vector<std::string> env =
        c.native ? waylandEnvironment(compositor, glfwWaylandDir) : xwaylandEnvironment(compositor);
    if (choosesDriver(c))
        env = withProbe(withDriver(std::move(env), c.driver, *compositor.home), *compositor.home);
    return spawn(orvalenCommand(defaultCorners()), env);
}

// Whether the compositor scales the window's pixels to the output: the X11
// build draws at the scale told through Xft.dpi (1 when none is), which the
// compositor scales up to the output's; at a fractional scale the Wayland
// build's buffer has more pixels than the output gives it, unless GLFW and
// the desktop both speak the fractional-scale protocol: Debian 12's KWin 5.27
// does, its mutter 43 and sway's wlroots 0.15 do not, and Debian 13's and
// testing's mutter, KWin and wlroots all do.
bool isResampled(const DesktopCase &c, const Compositor &compositor)
{
    if (!c.native)
        return c.scale != compositor.x11Scale;
    return c.scale != std::floor(c.scale) && !isGlfw34OrLater();
}

// How many of the window's outermost pixels the desktop's own frame covers.
int frameOverlap(const DesktopCase &c) { return !c.native && c.scale == 1 ? c.desktop.x11FrameOverlap : 0; }

// Expects every pixel of the band to be black: the window's own, cleared.
void expectBlack(const Image &shot, Box band, const char *where)
{
    if (band.width <= 0 || band.height <= 0)
        return;
    EXPECT_TRUE(isAllBlack(crop(shot, band), colourTolerance)) << where << " is not black";
}

// Expects the pixel to be the desktop's grey background.
void expectBackground(const Image &shot, int x, int y)
{
    const Rgba p = pixelAt(shot, x, y);
    const auto isGrey = [](int channel) { return std::abs(channel - backgroundGrey) <= colourTolerance; };
    EXPECT_TRUE(isGrey(p.r) && isGrey(p.g) && isGrey(p.b))
        << "at " << x << "," << y << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b);
}

// Whether the pixel is the window's black.
bool isBlackAt(const Image &shot, int x, int y)
{
    const Rgba p = pixelAt(shot, x, y);
    return std::max({p.r, p.g, p.b}) <= colourTolerance;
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
void waitUntilTiled(const Compositor &compositor, Shooter shoot, const Child &orvalen, Corners corners,
                    double scale, int footGap = 0)
{
    const Box expected = boxInContent(corners, scale);
    const int contentHeight = static_cast<int>(std::lround(windowHeight * scale));
    waitUntil(
        windowWait,
        [&] {
            const Image shot = shoot(compositor);
            const std::optional<Box> box = colouredBox(shot);
            const int gap = box ? shot.height - contentHeight + expected.y - box->y : -1;
            return !isRunning(orvalen) ||
                   (box && std::abs(box->x - expected.x) <= 2 && gap >= -2 && gap <= footGap + 2);
        },
        milliseconds(100));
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

// Expects the title bar that GLFW 3.4 and later draw through libdecor above
// the content, where the desktop leaves title bars to its clients. libdecor
// may finish the bar a moment after the content shows, so later screenshots
// may show it.
void expectTitleBar(const Compositor &compositor, Shooter shoot, const OnOutput &found, int scale)
{
    std::string problem = titleBarProblem(found.shot, found.content, scale);
    waitUntil(
        milliseconds(5000),
        [&] {
            if (problem.empty())
                return true;
            const Image shot = shoot(compositor);
            problem = shot.width > 0 ? titleBarProblem(shot, found.content, scale) : "no screenshot came";
            return problem.empty();
        },
        milliseconds(100));
    EXPECT_EQ(problem, "");
}

// Expects what lies around the picture where the desktop places windows so.
void expectSurroundings(const OnOutput &found, Placement placement)
{
    const Box content = found.content;
    const Image &shot = found.shot;
    switch (placement) {
    case Placement::tiled:
        expectPictureAtLowerLeftOnBlack(found);
        return;
    case Placement::floating:
        expectBackground(shot, content.x - 2, content.y + (content.height / 2));
        expectBackground(shot, content.x + content.width + 1, content.y + (content.height / 2));
        expectBackground(shot, content.x + (content.width / 2), content.y - 2);
        expectBackground(shot, content.x + (content.width / 2), content.y + content.height + 1);
        return;
    case Placement::framed:
        // The desktop, or the frame or shadow that a decoration draws, ends
        // the black at the content's sides and foot (a title bar is on top).
        // mutter 50's frame ends a scaled X11 window with a light line, then
        // a black one.
        expectNotBlack(shot, content.x - 2, content.y + (content.height / 2));
        expectNotBlack(shot, content.x + content.width + 1, content.y + (content.height / 2));
        const int foot = content.y + content.height;
        const int middle = content.x + (content.width / 2);
        if (isBlackAt(shot, middle, foot))
            expectNotBlack(shot, middle, foot + 1);
        return;
    }
}

// Each desktop, build and scale. The window shows the picture at 480 by 320
// screen units, placed as the desktop places windows: tiled, it fills the
// output with the picture at the lower left on black; floating, it is alone
// on the desktop's grey; framed, in a frame or shadow. It closes with status 0
// when the desktop's close command asks it to; on a desktop without one, it
// keeps drawing until it is ended.
class DesktopWindow : public testing::TestWithParam<DesktopCase> {};

TEST_P(DesktopWindow, ShowsTheTriangleAtItsSizeInScreenUnitsAndClosesOnRequest)
{
    const DesktopCase &c = GetParam();
    if (const std::string why = whyNotRunnable(c); !why.empty())
        GTEST_SKIP() << why;
    const Corners corners = cornersOf(defaultCorners());
    const Compositor desktop = c.desktop.start(c.scale, !c.native);
    if (c.desktop.outputScale != nullptr) {
        ASSERT_EQ(c.desktop.outputScale(desktop), c.scale)
            << c.desktop.name << "'s output is not at the scale asked";
    }
    Process orvalen(startOrvalenOn(desktop, c));
    if (c.desktop.placement == Placement::tiled)
        waitUntilTiled(desktop, c.desktop.shoot, orvalen.child, corners, c.scale);

    const OnOutput found = expectTriangleOnOutput(desktop, c.desktop.shoot, orvalen.child, corners, c.scale,
                                                  isResampled(c, desktop), frameOverlap(c));
    ASSERT_TRUE(found.found) << readErr(desktop.process->child);
    EXPECT_EQ(hasMapped(orvalen.child.pid, std::string(glfwWaylandDir) + "/libglfw.so.3"), c.native)
        << (c.native ? "orvalen did not load GLFW's Wayland build" : "orvalen loaded GLFW's Wayland build");
    if (choosesDriver(c)) {
        EXPECT_EQ(whyNotDrawnBy(c.driver, *desktop.home), "");
    }
    expectSurroundings(found, c.desktop.placement);
    if (c.native && c.desktop.leavesTitleBarsToClients && isGlfw34OrLater())
        expectTitleBar(desktop, c.desktop.shoot, found, static_cast<int>(c.scale));

    const Closer close = c.native ? c.desktop.closeWayland : c.desktop.closeX11;
    if (close == nullptr) {
        std::this_thread::sleep_for(milliseconds(1000));
        EXPECT_TRUE(isRunning(orvalen.child));
        const std::optional<Box> later = colouredBox(c.desktop.shoot(desktop));
        ASSERT_TRUE(later.has_value());
        EXPECT_EQ(later->x, found.triangle.x);
        EXPECT_EQ(later->y, found.triangle.y);
    }
    // Nothing on standard error: no library complains on the way (libdecor
    // does when it finds no plugin to draw the title bar with).
    if (c.native) {
        EXPECT_EQ(readErr(orvalen.child), "");
    }
    if (close != nullptr) {
        ASSERT_TRUE(close(desktop, orvalen.child.pid));
        expectCleanExit(orvalen.child, endWait);
    }
}

// The desktop table's cases: each desktop at each of its scales, in either
// build; and zink through weston's XWayland, where its presentation goes
// through a compositor, not a plain X server.
std::vector<DesktopCase> desktopCases()
{
    std::vector<DesktopCase> cases;
    for (const Desktop &desktop : desktops()) {
        for (const double scale : desktop.scales) {
            cases.push_back({desktop, true, scale});
            cases.push_back({desktop, false, scale});
        }
        if (desktop.name == "weston")
            cases.push_back({desktop, false, 1, GlDriver::zink});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWindow, testing::ValuesIn(desktopCases()),
                         [](const testing::TestParamInfo<DesktopCase> &info) {
                             return caseName(info.param);
                         });

// A WAYLAND_DISPLAY that is a whole path needs no runtime folder, by
// libwayland's own rules. A program started outside a login session but
// handed the socket so (no XDG_RUNTIME_DIR, no XDG_SESSION_TYPE) opens its
// window on that compositor through GLFW's Wayland build, with nothing
// written: its start must not give up on Wayland for want of the folder.
TEST(WaylandSocketByPath, OpensTheWindowWithoutARuntimeFolder)
{
    const std::vector<Desktop> all = desktops();
    const auto weston =
        std::find_if(all.begin(), all.end(), [](const Desktop &desktop) { return desktop.name == "weston"; });
    ASSERT_NE(weston, all.end());
    if (const std::string why = weston->whyNot(false); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = whyNoWaylandBuild(); !why.empty())
        GTEST_SKIP() << why;
    const Compositor desktop = weston->start(1, false);
    std::vector<std::string> env =
        environmentWithout(waylandEnvironment(desktop, glfwWaylandDir),
                           {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE"});
    env.push_back("WAYLAND_DISPLAY=" + desktop.runtimeDir + "/" + desktop.socket);
    const Process orvalen(spawn(orvalenCommand(defaultCorners()), env));

    const OnOutput found =
        expectTriangleOnOutput(desktop, weston->shoot, orvalen.child, cornersOf(defaultCorners()), 1, false);
    ASSERT_TRUE(found.found) << readErr(orvalen.child);
    EXPECT_TRUE(hasMapped(orvalen.child.pid, std::string(glfwWaylandDir) + "/libglfw.so.3"))
        << "orvalen did not load GLFW's Wayland build";
    EXPECT_TRUE(isRunning(orvalen.child));
    EXPECT_EQ(readErr(orvalen.child), "");
}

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
    if (const std::string why = native ? whyNoWaylandBuild() : std::string(); !why.empty())
        GTEST_SKIP() << why;
    const Corners corners = cornersOf(defaultCorners());
    const Compositor cage = startCage(orvalenCommand(defaultCorners()), native, glfwWaylandDir);
    const Child &running = cage.process->child; // cage ends with its application
    // cage 0.2.0 (Debian 13) shows either build's window 25 pixels short of
    // the screen's foot; 0.1.4 fills the screen.
    constexpr int footGap = 25;
    waitUntilTiled(cage, grimScreenshot, running, corners, 1, footGap);
    const OnOutput found = expectTriangleOnOutput(cage, grimScreenshot, running, corners, 1, false);
    ASSERT_TRUE(found.found);
    expectPictureAtLowerLeftOnBlack(found, footGap);

    // cage alone, not its application, in order: the program must find its
    // display gone, or be asked to close first.
    ASSERT_EQ(kill(programPid(cage.process->child), SIGTERM), 0);
    std::optional<KioskEnding> ending;
    const auto ended = [&] { return (ending = kioskEnding(cage)).has_value(); };
    waitUntil(milliseconds(10000), ended, milliseconds(50));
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
    const DesktopCase &c = std::get<0>(GetParam());
    const int signal = std::get<1>(GetParam());
    if (const std::string why = whyNotRunnable(c); !why.empty())
        GTEST_SKIP() << why;
    const Corners corners = cornersOf(defaultCorners());
    const Compositor compositor = c.desktop.start(c.scale, !c.native);
    Process orvalen(startOrvalenOn(compositor, c));
    ASSERT_TRUE(expectTriangleOnOutput(compositor, c.desktop.shoot, orvalen.child, corners, c.scale, false,
                                       frameOverlap(c))
                    .found);

    // The compositor and the XWayland it started, at once, once the suite's
    // own session with it has ended.
    endTestSession(compositor);
    ASSERT_EQ(kill(-compositor.process->child.pid, signal), 0);
    const std::optional<Ending> ending = waitFor(orvalen.child, endWait);
    ASSERT_TRUE(ending.has_value()) << "still running 10 s after its compositor went away";
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status;
    expectLostOrClosed(ending->status, readErr(orvalen.child), c.native, signal == SIGTERM);
}

// The lost-compositor table: each desktop at scale 1, killed under either
// build, and ended by SIGTERM under the Wayland build only. SIGTERM on
// XWayland ends the program in Xlib too, but after XWayland has destroyed the
// window, and Xlib's report of the failed request is several lines.
std::vector<LostCase> lostCases()
{
    std::vector<LostCase> cases;
    for (const Desktop &desktop : desktops()) {
        cases.emplace_back(DesktopCase{desktop, true, 1}, SIGKILL);
        cases.emplace_back(DesktopCase{desktop, false, 1}, SIGKILL);
        cases.emplace_back(DesktopCase{desktop, true, 1}, SIGTERM);
    }
    return cases;
}

// Names a lost-compositor case, as in KWinWaylandScale1Ended.
std::string lostCaseName(const testing::TestParamInfo<LostCase> &info)
{
    return caseName(std::get<0>(info.param)) + (std::get<1>(info.param) == SIGKILL ? "Killed" : "Ended");
}

INSTANTIATE_TEST_SUITE_P(Desktops, CompositorLost, testing::ValuesIn(lostCases()), lostCaseName);

// The packages of the private desktop system: the desktop rows of the list
// of packages, for every release.
std::set<std::string> desktopSystemPackages()
{
    std::ifstream in(std::string(ORVALEN_SOURCE_DIR) + "/cmake/packages.txt");
    std::set<std::string> packages;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string group;
        std::string system;
        std::string releases;
        if (!(words >> group >> system >> releases) || group != "desktop" || system != "debian")
            continue;
        for (std::string word; words >> word;)
            packages.insert(word);
    }
    return packages;
}

// The packages that the source package's Build-Depends name, a line each.
std::set<std::string> buildDependencies()
{
    std::ifstream in(std::string(ORVALEN_SOURCE_DIR) + "/packaging/debian/control");
    std::set<std::string> packages;
    bool inField = false;
    const std::regex entry(R"(^ ([a-z0-9][a-z0-9.+-]*)[ ,])");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Build-Depends:", 0) == 0)
            inField = true;
        else if (inField && !line.empty() && line[0] != ' ' && line[0] != '#')
            inField = false;
        std::smatch name;
        if (inField && std::regex_search(line, name, entry))
            packages.insert(name[1].str());
    }
    return packages;
}

// A desktop's row names its packages; the private system that the suite runs
// it from, and the source package whose tests run it from PATH, must both
// install each, or the desktop's cases would skip there as missing.
TEST(DesktopTable, EachDesktopsPackagesAreInTheDesktopSystemAndTheSourcePackage)
{
    const std::set<std::string> system = desktopSystemPackages();
    const std::set<std::string> control = buildDependencies();
    ASSERT_TRUE(system.count("xwayland") == 1) << "no desktop rows read from cmake/packages.txt";
    ASSERT_TRUE(control.count("xwayland") == 1) << "no Build-Depends read from packaging/debian/control";
    for (const Desktop &desktop : desktops()) {
        EXPECT_FALSE(desktop.packages.empty()) << desktop.name << " names no package";
        for (const std::string &package : desktop.packages) {
            EXPECT_EQ(system.count(package), 1U)
                << desktop.name << ": " << package << " is not in cmake/packages.txt's desktop rows";
            EXPECT_EQ(control.count(package), 1U)
                << desktop.name << ": " << package << " is not in packaging/debian/control's Build-Depends";
        }
    }
}

} // namespace
