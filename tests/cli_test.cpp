// The command line as a process: a wrong argument count gives the usage line
// and no window, from the native program and from orvalen.exe under Wine.
#include "desktop_system.hpp"
#include "launcher.hpp"
#include "process.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <tuple>

using namespace testsupport;

namespace {

using CountCase = std::tuple<std::vector<std::string>, Launcher>;
// Pairs one argument list with one launcher; the fixture keeps no state, so each case builds its
// own server and process.
class WrongArgumentCount : public testing::TestWithParam<CountCase> {};

TEST_P(WrongArgumentCount, PrintsUsageAndOpensNoWindow)
{
    const std::vector<std::string> &arguments = std::get<0>(GetParam());
    const Launcher launcher = std::get<1>(GetParam());
    // A non-empty answer skips the case and becomes the skip message, before any server is
    // started.
    if (const std::string why = whyCannotLaunch(launcher, {"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    // Set before the program starts, so that even a window opened at once is counted.
    watchWindowCreation(x.get());
    const Launch launch(launcher, x11Environment(server));

    Process orvalen(startProgram(launch, arguments));
    const std::optional<Ending> ending = waitFor(orvalen.child, milliseconds(30000));

    // Stops the test here, as the lines below dereference ending, which is empty when the wait
    // runs out after 30 seconds.
    ASSERT_TRUE(ending.has_value()) << "still running";
    EXPECT_TRUE(ending->exited);
    // An exit status keeps eight bits on POSIX, so -1 reads as 255.
    EXPECT_EQ(ending->status, 255);
    EXPECT_EQ(asLines(readErr(orvalen.child)), "usage: orvalen x1 y1 x2 y2 x3 y3\n");
    EXPECT_EQ(readOut(orvalen.child), "");
    // Counted once the program has ended, when it can open no more.
    EXPECT_EQ(createdWindowCount(x.get()), 0);
}

// None, five and seven arguments: the usage line names six, so the last two lists miss by one on
// either side.
INSTANTIATE_TEST_SUITE_P(Counts, WrongArgumentCount,
                         testing::Combine(testing::Values(std::vector<std::string>{},
                                                          std::vector<std::string>{"-0.5", "-0.5", "0.5",
                                                                                   "-0.5", "0"},
                                                          std::vector<std::string>{"-0.5", "-0.5", "0.5",
                                                                                   "-0.5", "0", "0.5", "1"}),
                                          testing::ValuesIn(bothLaunchers())),
                         [](const testing::TestParamInfo<CountCase> &info) {
                             // Five arguments give "5Arguments" plus the launcher's suffix; a
                             // second list of equal length would repeat a name, which GoogleTest
                             // refuses.
                             return std::to_string(std::get<0>(info.param).size()) + "Arguments" +
                                    launcherSuffix(std::get<1>(info.param));
                         });

} // namespace
