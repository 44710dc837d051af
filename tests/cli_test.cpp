// The command line as a process: wrong argument counts and a missing display.
#include "process.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

// The number of lines in text, counting a last line without a newline.
long lineCount(const std::string &text)
{
    const long newlines = std::count(text.begin(), text.end(), '\n');
    return newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The program's arguments after its name.
std::vector<std::string> orvalenWith(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), ORVALEN_BINARY);
    return arguments;
}

class WrongArgumentCount : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WrongArgumentCount, PrintsUsageAndOpensNoWindow)
{
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    watchWindowCreation(x.get());

    const RunResult result = run(orvalenWith(GetParam()), x11Environment(server), milliseconds(10000));

    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.ending.exited);
    EXPECT_EQ(result.ending.status, 255);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("usage: orvalen x1 y1 x2 y2 x3 y3"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(createdWindowCount(x.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, WrongArgumentCount,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-0.5", "-0.5", "0.5", "-0.5", "0"},
                    std::vector<std::string>{"-0.5", "-0.5", "0.5", "-0.5", "0", "0.5", "1"}),
    [](const testing::TestParamInfo<std::vector<std::string>> &info) {
        return std::to_string(info.param.size()) + "Arguments";
    });

TEST(NoDisplay, ReportsThatNoWindowCouldBeOpened)
{
    // No X display and no Wayland socket to fall back on.
    const std::vector<std::string> env =
        environmentWith({}, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"});

    const RunResult result =
        run(orvalenWith({"-0.5", "-0.5", "0.5", "-0.5", "0", "0.5"}), env, milliseconds(10000));

    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.ending.exited);
    EXPECT_EQ(result.ending.status, 1);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("cannot open a window"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

} // namespace
