// The program's life in each of its surroundings: what it reports (status and
// standard error) and what it does with GLFW, traced by a preloaded library.
// GLFW is shut down after the window closes and after a window that could not
// be created, and left alone when it could not even start.
#include "orvalen.hpp"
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

constexpr const char *noWindowLine = "orvalen: cannot open a window (is a display available?)\n";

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
    std::string err;   // all it writes to standard error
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

TEST_P(Lifecycle, ReportsAndShutsGlfwDownAsItShould)
{
    const LifecycleCase c = GetParam();
    const std::string trace = "/tmp/orvalen-glfw-trace-" + std::to_string(getpid());
    unlink(trace.c_str());
    const std::vector<std::string> traced{"LD_PRELOAD=" ORVALEN_GLFW_TRACE,
                                          "ORVALEN_GLFW_TRACE_FILE=" + trace};

    std::unique_ptr<XServer> server;
    std::vector<std::string> env;
    if (c.surroundings == Surroundings::nothing) {
        // No X display, and no Wayland socket to fall back on.
        env = environmentWith(traced, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"});
    } else {
        const std::vector<std::string> extra = c.surroundings == Surroundings::displayNoGl
                                                   ? std::vector<std::string>{"-extension", "GLX"}
                                                   : std::vector<std::string>{};
        server = std::make_unique<XServer>(startXServer(1024, 768, extra));
        env = x11Environment(*server);
        env.insert(env.end(), traced.begin(), traced.end());
    }

    Process orvalen(spawn(orvalenCommand(defaultCorners()), env));
    if (c.surroundings == Surroundings::display) {
        const XConnection x = connectTo(server->display);
        const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", milliseconds(15000));
        ASSERT_TRUE(window.has_value()) << readErr(orvalen.child);
        requestClose(x.get(), *window);
    }
    const std::optional<Ending> ending = waitFor(orvalen.child, milliseconds(15000));
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, c.status);
    EXPECT_EQ(readErr(orvalen.child), c.err);
    EXPECT_EQ(readOut(orvalen.child), "");
    EXPECT_EQ(readTrace(trace), c.trace);
    unlink(trace.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Lifecycle,
    testing::Values(LifecycleCase{"WindowClosed", Surroundings::display, 0, "", "glfwInit\nglfwTerminate\n"},
                    LifecycleCase{"NoGlx", Surroundings::displayNoGl, 1, noWindowLine,
                                  "glfwInit\nglfwTerminate\n"},
                    LifecycleCase{"NoDisplay", Surroundings::nothing, 1, noWindowLine, "glfwInit\n"}),
    [](const testing::TestParamInfo<LifecycleCase> &info) { return info.param.name; });

} // namespace
