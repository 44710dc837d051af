// GLFW's life inside orvalen, traced by a preloaded library: shut down after
// the window closes and after a window that could not be created, and left
// alone when it could not even start.
#include "process.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

using namespace testsupport;

namespace {

// Where orvalen is started.
enum class Surroundings {
    display,     // an X server with GLX: the window opens and is closed
    displayNoGl, // an X server without GLX: no window can be created
    nothing,     // no display at all: GLFW cannot start
};

struct LifecycleCase {
    std::string name;
    Surroundings surroundings;
    int status;
    std::string trace; // the GLFW calls, in order
};

// Shows a case by its name in test listings.
void PrintTo(const LifecycleCase &c, std::ostream *out) { *out << c.name; }

// The trace file's text.
std::string readTrace(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Lifecycle : public testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, InitialisesAndShutsGlfwDownAsItShould)
{
    const LifecycleCase c = GetParam();
    const std::string trace = "/tmp/orvalen-glfw-trace-" + std::to_string(getpid());
    unlink(trace.c_str());
    const std::vector<std::string> traced{"LD_PRELOAD=" ORVALEN_GLFW_TRACE,
                                          "ORVALEN_GLFW_TRACE_FILE=" + trace};
    const std::vector<std::string> command{ORVALEN_BINARY, "-0.5", "-0.5", "0.5", "-0.5", "0", "0.5"};

    std::unique_ptr<XServer> server;
    std::vector<std::string> env;
    if (c.surroundings == Surroundings::nothing) {
        env = environmentWith(traced, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"});
    } else {
        const std::vector<std::string> extra = c.surroundings == Surroundings::displayNoGl
                                                   ? std::vector<std::string>{"-extension", "GLX"}
                                                   : std::vector<std::string>{};
        server = std::make_unique<XServer>(startXServer(1024, 768, extra));
        env = x11Environment(*server);
        env.insert(env.end(), traced.begin(), traced.end());
    }

    Process orvalen(spawn(command, env));
    if (c.surroundings == Surroundings::display) {
        const XConnection x = connectTo(server->display);
        const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", milliseconds(15000));
        ASSERT_TRUE(window.has_value()) << readErr(orvalen.child);
        requestClose(x.get(), *window);
    }
    const std::optional<Ending> ending = waitFor(orvalen.child, milliseconds(15000));
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, c.status) << readErr(orvalen.child);
    EXPECT_EQ(readTrace(trace), c.trace);
    unlink(trace.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Lifecycle,
    testing::Values(LifecycleCase{"WindowClosed", Surroundings::display, 0, "glfwInit\nglfwTerminate\n"},
                    LifecycleCase{"NoGlx", Surroundings::displayNoGl, 1, "glfwInit\nglfwTerminate\n"},
                    LifecycleCase{"NoDisplay", Surroundings::nothing, 1, "glfwInit\n"}),
    [](const testing::TestParamInfo<LifecycleCase> &info) { return info.param.name; });

// A display without GLX lets GLFW start but not create the window: that too is
// reported, in one line, as no window.
TEST(NoGlx, ReportsThatNoWindowCouldBeOpened)
{
    const XServer server = startXServer(1024, 768, {"-extension", "GLX"});
    const RunResult result = run({ORVALEN_BINARY, "-0.5", "-0.5", "0.5", "-0.5", "0", "0.5"},
                                 x11Environment(server), milliseconds(15000));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.ending.status, 1);
    EXPECT_EQ(result.err, "orvalen: cannot open a window (is a display available?)\n");
    EXPECT_EQ(result.out, "");
}

} // namespace
