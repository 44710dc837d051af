// The command line as a process: a wrong argument count gives the usage line
// and no window.
#include "desktop_system.hpp"
#include "orvalen.hpp"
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

class WrongArgumentCount : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WrongArgumentCount, PrintsUsageAndOpensNoWindow)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    watchWindowCreation(x.get());

    const RunResult result = run(orvalenCommand(GetParam()), x11Environment(server), milliseconds(10000));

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

} // namespace
