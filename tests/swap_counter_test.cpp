// The benchmark's frame counter (bench/swap_counter.cpp), preloaded into a small
// GLFW program: it counts the swaps from the program's first draw on, so that
// GLFW's own clear-and-swap of a new window, which shows nothing and comes
// before the window is even mapped, is never taken for the first frame.
#include "desktop_system.hpp"
#include "orvalen.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "swap_counts.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

struct SwapCase {
    const char *name = "";
    std::vector<std::string> swaps; // the probe's arguments, one swap each
    std::int64_t frames = 0;        // the frames the counter must count
};

// Names the case in test listings.
void PrintTo(const SwapCase &c, std::ostream *out) { *out << c.name; }

class SwapCounter : public testing::TestWithParam<SwapCase> {};

TEST_P(SwapCounter, CountsTheSwapsFromTheFirstDrawOn)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const SwapCase &c = GetParam();
    const XServer server = startXServer();
    const ScratchDir scratch("swap_counter");
    ASSERT_FALSE(scratch.path.empty());
    const CounterFile counter;
    std::vector<std::string> env = x11Environment(server);
    env.push_back(preloadEntry(ORVALEN_SWAP_COUNTER, scratch));
    env.push_back("ORVALEN_SWAP_COUNTER_FILE=" + counter.path);

    Process probe(spawn(programCommand(ORVALEN_COUNTED_PROGRAM, c.swaps), env));
    const std::optional<Ending> ending = waitFor(probe.child, milliseconds(60000));
    ASSERT_TRUE(ending.has_value());
    ASSERT_TRUE(ending->exited);
    ASSERT_EQ(ending->status, 0) << readErr(probe.child);

    EXPECT_EQ(framesOf(counter), c.frames);
    // The first frame's time is noted exactly when there was a first frame.
    EXPECT_EQ(firstSwapNsOf(counter) > 0, c.frames > 0) << firstSwapNsOf(counter);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SwapCounter,
                         testing::Values(SwapCase{"GlfwsOwnSwapOnly", {}, 0},
                                         SwapCase{"OneDrawn", {"draw"}, 1},
                                         SwapCase{"BlankBeforeTheFirstDraw", {"blank", "blank", "draw"}, 1},
                                         SwapCase{"BlankAfterDrawing", {"draw", "blank", "draw"}, 3}),
                         [](const testing::TestParamInfo<SwapCase> &info) { return info.param.name; });

} // namespace
