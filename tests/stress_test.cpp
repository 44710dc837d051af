// The program against its surroundings: the X server dying under it, signals,
// many runs in a row, arguments of random bytes, and a long run watched for
// memory growth. Each case is bounded in time and ends what it starts by its id.
#include "desktop_system.hpp"
#include "facts.hpp"
#include "orvalen.hpp"
#include "picture.hpp"
#include "process.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

using namespace testsupport;

namespace {

// Runs orvalen once: waits for its window, closes it, and checks that it ended
// with status 0 and wrote nothing. Returns a description of what went wrong.
std::string openAndClose(const XServer &server, XLink *x, const std::vector<std::string> &arguments)
{
    Process orvalen(startOrvalen(server, arguments));
    const std::optional<WindowId> window = waitForWindow(x, "Orvalen", windowWait);
    if (!window)
        return "no window; stderr: " + readErr(orvalen.child);
    const Size size = windowSize(x, *window);
    if (size.width != windowWidth || size.height != windowHeight)
        return "window of " + std::to_string(size.width) + "x" + std::to_string(size.height);
    requestClose(x, *window);
    const std::optional<Ending> ending = waitFor(orvalen.child, endWait);
    if (!ending)
        return "still running after the close";
    if (!ending->exited || ending->status != 0)
        return (ending->exited ? "status " : "signal ") + std::to_string(ending->status);
    if (!readOut(orvalen.child).empty() || !readErr(orvalen.child).empty())
        return "output: " + readOut(orvalen.child) + readErr(orvalen.child);
    return {};
}

// The environment with AddressSanitizer's quarantine off as well. Mesa allocates
// and frees within every frame, and in a sanitizer build the quarantine would
// hold on to all of it, growing by megabytes a second where the program does not.
std::vector<std::string> withoutAsanQuarantine(std::vector<std::string> env)
{
    for (std::string &entry : env)
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
            entry += ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    return env;
}

// The resident memory of a process, in KiB, from /proc; -1 when unreadable.
long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Expects text to be one line that begins with start.
void expectOneLine(const std::string &text, const std::string &start)
{
    EXPECT_EQ(text.rfind(start, 0), 0U) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

// Whether the process ignores the signal, from the SigIgn mask in its status.
bool ignoresSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1U) != 0;
    return false;
}

TEST(XServerLost, EndsTheProgramWithoutAHangOrACrash)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    XServer server = startXServer();
    XConnection x = connectTo(server.display);
    Process orvalen(startOrvalen(server, defaultCorners()));
    const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", windowWait);
    ASSERT_TRUE(window.has_value()) << readErr(orvalen.child);
    // Once the window shows the triangle, the program is drawing, with its
    // I/O error handler in place: the window is found by its title while
    // GLFW still creates it, and a server lost then gets Xlib's own words.
    const Image drawn =
        captureUntil(x.get(), *window, windowWait, [](const Image &shot) { return !isAllBlack(shot, 0); });
    ASSERT_FALSE(isAllBlack(drawn, 0)) << "the window never showed the triangle: " << readErr(orvalen.child);
    x.reset(); // Xlib would end this test too when the server goes
    // Whether Xlib's next write to the dead server raises SIGPIPE depends on
    // the moment of the kill; the program must ignore the signal whenever.
    EXPECT_TRUE(ignoresSignal(orvalen.child.pid, SIGPIPE)) << "a write to the dead server would kill it";

    // The server dies at once, as on a crash; Xlib then ends the program
    // from its I/O error handler.
    kill(-server.process->child.pid, SIGKILL); // its group: bubblewrap and Xvfb in it
    const std::optional<Ending> ending = waitFor(orvalen.child, milliseconds(5000));
    ASSERT_TRUE(ending.has_value()) << "still running 5 s after its X server died";
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status;
    EXPECT_EQ(ending->status, 1);
    expectOneLine(readErr(orvalen.child),
                  "orvalen: lost the display: X11: the connection to " + server.display + " broke");
}

// Another client destroys the window under the program, as some window
// managers and tools do: the program's next request fails, and it ends with
// status 1 and one line that says so, never Xlib's report of many lines.
TEST(DestroyedWindow, EndsTheProgramWithOneLine)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    Process orvalen(startOrvalen(server, defaultCorners()));
    const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", windowWait);
    ASSERT_TRUE(window.has_value()) << readErr(orvalen.child);
    // Once the window shows the triangle, the program is drawing, past its
    // set-up: the window is found by its title while GLFW still creates it.
    const Image drawn =
        captureUntil(x.get(), *window, windowWait, [](const Image &shot) { return !isAllBlack(shot, 0); });
    ASSERT_FALSE(isAllBlack(drawn, 0)) << "the window never showed the triangle: " << readErr(orvalen.child);
    destroyWindow(x.get(), *window);
    const std::optional<Ending> ending = waitFor(orvalen.child, endWait);
    ASSERT_TRUE(ending.has_value()) << "still running after its window was destroyed";
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status;
    EXPECT_EQ(ending->status, 1);
    expectOneLine(readErr(orvalen.child), "orvalen: lost the window: X11: Bad");
}

class Signal : public testing::TestWithParam<int> {};

TEST_P(Signal, EndsTheProgramPromptly)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    Process orvalen(startOrvalen(server, defaultCorners()));
    ASSERT_TRUE(waitForWindow(x.get(), "Orvalen", windowWait).has_value()) << readErr(orvalen.child);

    kill(orvalen.child.pid, GetParam());
    const std::optional<Ending> ending = waitFor(orvalen.child, milliseconds(2000));
    ASSERT_TRUE(ending.has_value()) << "still running 2 s after the signal";
    EXPECT_FALSE(ending->exited);
    EXPECT_EQ(ending->status, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Termination, Signal, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int> &info) {
                             return info.param == SIGTERM ? std::string("SIGTERM") : std::string("SIGINT");
                         });

TEST(ManyRuns, OneHundredStartsAndClosesAllEndWithStatusZero)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    constexpr int runs = 100;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    int clean = 0;
    for (int run = 0; run < runs; ++run) {
        const std::string problem = openAndClose(server, x.get(), defaultCorners());
        EXPECT_EQ(problem, "") << "run " << run;
        clean += problem.empty() ? 1 : 0;
    }
    std::cout << clean << " of " << runs << " start-and-close cycles ended with status 0\n";
    EXPECT_EQ(clean, runs);
}

TEST(RandomArguments, AlwaysOpenAWindowAndCloseWithStatusZero)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    // A fixed seed by default, so that a failure can be run again.
    const char *seedText = std::getenv("ORVALEN_STRESS_SEED");
    const unsigned seed =
        seedText != nullptr ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261222U;
    std::mt19937 random(seed);
    // Empty, short, longer and very long texts of any bytes but NUL, which no
    // argument can hold; most are not valid UTF-8.
    const std::array<std::size_t, 4> lengths{0, 8, 300, 100000};
    std::uniform_int_distribution<int> lengthPick(0, static_cast<int>(lengths.size()) - 1);
    std::uniform_int_distribution<int> byte(1, 255);

    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    constexpr int runs = 36;
    for (int run = 0; run < runs; ++run) {
        std::vector<std::string> arguments(6);
        for (std::string &argument : arguments) {
            const std::size_t length = lengths.at(static_cast<std::size_t>(lengthPick(random)));
            for (std::size_t i = 0; i < length; ++i)
                argument += static_cast<char>(byte(random));
        }
        EXPECT_EQ(openAndClose(server, x.get(), arguments), "") << "seed " << seed << ", run " << run;
    }
}

TEST(Soak, ResidentMemoryStaysFlat)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    Process orvalen(spawn(orvalenCommand(defaultCorners()), withoutAsanQuarantine(x11Environment(server))));
    const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", windowWait);
    ASSERT_TRUE(window.has_value()) << readErr(orvalen.child);

    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long before = residentKiB(orvalen.child.pid);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    const long after = residentKiB(orvalen.child.pid);
    std::cout << "resident memory: " << before << " KiB after 3 s, " << after << " KiB after 33 s\n";
    ASSERT_GT(before, 0);
    EXPECT_LE(after - before, 1024) << "grew by more than 1 MiB";

    requestClose(x.get(), *window);
    const std::optional<Ending> ending = waitFor(orvalen.child, endWait);
    ASSERT_TRUE(ending.has_value());
    EXPECT_EQ(ending->status, 0);
}

} // namespace
