// The program's life in each of its surroundings: what it reports (status and
// standard error) and what it does with GLFW, traced by a preloaded library.
// GLFW is shut down after the window closes and after a window that could not
// be created, and left alone when it could not even start. Each failure is one
// line that gives GLFW's own reason.
#include "desktop_system.hpp"
#include "facts.hpp"
#include "orvalen.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

using namespace testsupport;

namespace {

// Where orvalen is started.
enum class Surroundings : std::uint8_t {
    display,             // an X server with GLX: the window opens and is closed
    displayNoGl,         // an X server without GLX: no window can be created
    indirectGlx,         // GLX only through the X server (a remote display, say), which
                         // GLFW 3.3's context version check rejects
    noDisplay,           // no display at all, nor a runtime folder: GLFW cannot start
    noDisplayInASession, // a session's runtime folder but no display (ssh, say): the same
};

// GLFW 3.4 and later try Wayland first and, when no platform starts, say so
// and no more; the program then asks each platform for its own reason, so
// they call glfwInit three times.
constexpr bool glfwTriesEachPlatform = ORVALEN_GLFW_MINOR >= 4;

struct LifecycleCase {
    std::string name;
    Surroundings surroundings{};
    int status = 0;
    std::string err;   // all it writes to standard error
    std::string trace; // the GLFW calls, in order
};

// Shows a case by its name in test listings.
void PrintTo(const LifecycleCase &c, std::ostream *out) { *out << c.name; }

// The trace file's text.
std::string readTrace(const std::string &path)
{
    const std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the child ends within the given time; it is left to be reaped.
bool endsWithin(const Child &child, milliseconds timeout)
{
    return waitUntil(timeout, [&child] { return !isRunning(child); });
}

// The most that orvalen may allocate on an indirect GLX display: far more
// than it needs there (tens of megabytes), far less than the arrays below.
constexpr long indirectGlxAllocationLimitMiB = 1024;

// Bounds what orvalen may allocate on an indirect GLX display, so that the case
// ends the same way every time. Debian 12's Mesa (22.3) reads past the end of
// the empty version string that its Xvfb (21.1) answers, and so now and then
// takes a minor version of 3 or more from whatever follows on the heap. It
// then asks for GL_MAX_TEXTURE_UNITS, which that Xvfb answers from a buffer it
// never filled, and callocs and fills an array of that many units: up to 17 GB
// and a minute of faulting pages in. Under the bound that calloc fails at
// once, and Mesa takes its usual failure. A sanitizer build reserves terabytes
// of shadow memory, which a data limit would refuse, so there its allocator
// is told the bound instead, and also lets Mesa's over-read pass: ASan reports
// it from its strtol interceptor, and the suppression names only calls made
// from Mesa's GLX library. The file goes in dir, whose path has no spaces,
// which would split ASAN_OPTIONS.
std::vector<std::string> boundedForIndirectGlx(std::vector<std::string> command,
                                               std::vector<std::string> &env, const ScratchDir &dir)
{
#if ORVALEN_SANITIZE
    const std::string file = (dir.path / "asan.supp").string();
    std::ofstream(file) << "interceptor_via_lib:libGLX_mesa.so.0\n";
    for (std::string &entry : env)
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
            entry += ":suppressions=" + file + ":allocator_may_return_null=1:max_allocation_size_mb=" +
                     std::to_string(indirectGlxAllocationLimitMiB);
    return command;
#else
    (void)dir;
    // util-linux's prlimit, from the host: an emulator, where there is one,
    // starts under the bound too, since it takes no such limit from its guest.
    const std::string bytes = std::to_string(indirectGlxAllocationLimitMiB * 1024 * 1024);
    std::vector<std::string> bounded{findOnPath("prlimit"), "--data=" + bytes, "--"};
    // Under an emulator the preloaded tracer is the guest's, which the host's
    // loader cannot load into prlimit: it is handed on by env, past prlimit.
    const auto preload = std::find_if(
        env.begin(), env.end(), [](const std::string &entry) { return entry.rfind("LD_PRELOAD=", 0) == 0; });
    if (!emulatorCommand().empty() && preload != env.end()) {
        bounded.insert(bounded.end(), {"env", *preload});
        env.erase(preload);
    }
    command.insert(command.begin(), bounded.begin(), bounded.end());
    return command;
#endif
}

// What a case starts orvalen in: its X server, if any, its environment and
// its command.
struct Setting {
    std::unique_ptr<XServer> server;
    std::vector<std::string> env;
    std::vector<std::string> command;
};

// Whether the surroundings have an X server, which then must be there to start.
bool hasXServer(Surroundings surroundings)
{
    return surroundings != Surroundings::noDisplay && surroundings != Surroundings::noDisplayInASession;
}

// Makes the surroundings, with GLFW's calls traced by the entries of traced.
Setting setUp(Surroundings surroundings, const ScratchDir &scratch, const std::vector<std::string> &traced)
{
    Setting setting;
    setting.command = orvalenCommand(defaultCorners());
    std::vector<std::string> set = traced;
    std::vector<std::string> serverArguments;
    switch (surroundings) {
    case Surroundings::noDisplayInASession:
        set.push_back("XDG_RUNTIME_DIR=" + (scratch.path / "runtime").string());
        std::filesystem::create_directory(scratch.path / "runtime");
        std::filesystem::permissions(scratch.path / "runtime", std::filesystem::perms::owner_all);
        [[fallthrough]];
    case Surroundings::noDisplay: {
        // No X display, and no Wayland socket to fall back on.
        const std::vector<std::string> home = privateHome(scratch);
        set.insert(set.begin(), home.begin(), home.end());
        setting.env =
            environmentWith(set, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"});
        return setting;
    }
    case Surroundings::display:
        break;
    case Surroundings::displayNoGl:
        serverArguments = {"-extension", "GLX"};
        break;
    case Surroundings::indirectGlx:
        serverArguments = {"+iglx"};
        set.emplace_back("LIBGL_ALWAYS_INDIRECT=1");
        break;
    }
    setting.server = std::make_unique<XServer>(startXServer(1024, 768, serverArguments));
    setting.env = x11Environment(*setting.server);
    setting.env.insert(setting.env.end(), set.begin(), set.end());
    if (surroundings == Surroundings::indirectGlx)
        setting.command = boundedForIndirectGlx(setting.command, setting.env, scratch);
    return setting;
}

class Lifecycle : public testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, ReportsAndShutsGlfwDownAsItShould)
{
    const LifecycleCase &c = GetParam();
    const ScratchDir scratch("lifecycle");
    ASSERT_FALSE(scratch.path.empty());
    const std::string trace = (scratch.path / "glfw-trace").string();
    if (const std::string why = whyMissing({"Xvfb"}); hasXServer(c.surroundings) && !why.empty())
        GTEST_SKIP() << why;
    const Setting setting =
        setUp(c.surroundings, scratch,
              {preloadEntry(ORVALEN_GLFW_TRACE, scratch), "ORVALEN_GLFW_TRACE_FILE=" + trace});
    const std::unique_ptr<XServer> &server = setting.server;

    Process orvalen(spawn(setting.command, setting.env));
    if (c.surroundings == Surroundings::display) {
        const XConnection x = connectTo(server->display);
        const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", windowWait);
        ASSERT_TRUE(window.has_value()) << readErr(orvalen.child);
        requestClose(x.get(), *window);
    }
    const std::optional<Ending> ending = waitFor(orvalen.child, endWait);
    std::string serverState;
    if (server)
        serverState = isRunning(server->process->child) ? ", its X server too" : ", its X server ended";
    ASSERT_TRUE(ending.has_value()) << "still running after 15 s" << serverState
                                    << "; it wrote: " << readErr(orvalen.child);
    // Debian 13's Xvfb (21.1.16) crashes on the first indirect GLX request, whoever sends it.
    // orvalen may see the broken connection and end before Xvfb has finished
    // crashing, so Xvfb is given a moment to end before the case decides.
    if (c.surroundings == Surroundings::indirectGlx && endsWithin(server->process->child, milliseconds(2000)))
        GTEST_SKIP() << "Xvfb itself crashed on indirect GLX; orvalen wrote: " << readErr(orvalen.child);
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, c.status);
    EXPECT_EQ(readErr(orvalen.child), c.err);
    EXPECT_EQ(readOut(orvalen.child), "");
    EXPECT_EQ(readTrace(trace), c.trace);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Lifecycle,
    testing::Values(
        LifecycleCase{"WindowClosed", Surroundings::display, 0, "", "glfwInit\nglfwTerminate\n"},
        LifecycleCase{"NoGlx", Surroundings::displayNoGl, 1,
                      "orvalen: cannot open a window: GLX: GLX extension not found\n",
                      "glfwInit\nglfwTerminate\n"},
        LifecycleCase{"IndirectGlx", Surroundings::indirectGlx, 1,
                      "orvalen: cannot open a window: Requested OpenGL version 1.0, got version 0.0\n",
                      "glfwInit\nglfwTerminate\n"},
        // With no runtime folder no Wayland compositor can be reached, so
        // GLFW 3.4 and later are asked for X11 alone: its reason is the line.
        LifecycleCase{"NoDisplay", Surroundings::noDisplay, 1,
                      "orvalen: cannot open a window: X11: The DISPLAY environment variable is missing\n",
                      "glfwInit\n"},
        LifecycleCase{
            "NoDisplayInASession", Surroundings::noDisplayInASession, 1,
            glfwTriesEachPlatform
                ? "orvalen: cannot open a window: Failed to detect any supported platform: "
                  "Wayland: Failed to connect to display; X11: The DISPLAY environment variable is "
                  "missing\n"
                : "orvalen: cannot open a window: X11: The DISPLAY environment variable is missing\n",
            glfwTriesEachPlatform ? "glfwInit\nglfwInit\nglfwInit\n" : "glfwInit\n"}),
    [](const testing::TestParamInfo<LifecycleCase> &info) { return info.param.name; });

} // namespace
