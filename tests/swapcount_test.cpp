// The benchmark's frame counter (bench/swapcount.cpp), preloaded into a small
// GLFW program: it counts the swaps from the program's first draw on, so that
// GLFW's own clear-and-swap of a new window, which shows nothing and comes
// before the window is even mapped, is never taken for the first frame.
#include "orvalen.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

struct SwapCase {
    const char *name;
    std::vector<std::string> swaps; // the probe's arguments, one swap each
    std::int64_t frames;            // the frames the counter must count
};

// Names the case in test listings.
void PrintTo(const SwapCase &c, std::ostream *out) { *out << c.name; }

// The counter file's two numbers: the frames, and when the first one returned.
std::array<std::int64_t, 2> readCounts(const std::string &path)
{
    std::array<std::int64_t, 2> counts{-1, -1};
    std::ifstream in(path, std::ios::binary);
    std::array<char, sizeof counts> bytes{};
    if (in.read(bytes.data(), bytes.size()))
        std::memcpy(counts.data(), bytes.data(), bytes.size());
    return counts;
}

class SwapCounter : public testing::TestWithParam<SwapCase> {};

TEST_P(SwapCounter, CountsTheSwapsFromTheFirstDrawOn)
{
    const SwapCase c = GetParam();
    const XServer server = startXServer();
    const ScratchDir scratch("swapcount");
    ASSERT_FALSE(scratch.path.empty());
    const std::string counts = (scratch.path / "counts").string();
    {
        // The runner's part: the file exists, zeroed, before the program starts.
        std::ofstream out(counts, std::ios::binary);
        const std::array<char, 16> zeros{};
        out.write(zeros.data(), zeros.size());
    }
    std::vector<std::string> env = x11Environment(server);
    env.push_back(preloadEntry(ORVALEN_SWAPCOUNT, scratch));
    env.push_back("ORVALEN_SWAPCOUNT_FILE=" + counts);

    Process probe(spawn(programCommand(ORVALEN_SWAP_PROBE, c.swaps), env));
    const std::optional<Ending> ending = waitFor(probe.child, milliseconds(60000));
    ASSERT_TRUE(ending.has_value());
    ASSERT_TRUE(ending->exited);
    ASSERT_EQ(ending->status, 0) << readErr(probe.child);

    const std::array<std::int64_t, 2> counted = readCounts(counts);
    EXPECT_EQ(counted[0], c.frames);
    // The first frame's time is noted exactly when there was a first frame.
    EXPECT_EQ(counted[1] > 0, c.frames > 0) << counted[1];
}

INSTANTIATE_TEST_SUITE_P(Sequences, SwapCounter,
                         testing::Values(SwapCase{"GlfwsOwnSwapOnly", {}, 0},
                                         SwapCase{"OneDrawn", {"draw"}, 1},
                                         SwapCase{"BlankBeforeTheFirstDraw", {"blank", "blank", "draw"}, 1},
                                         SwapCase{"BlankAfterDrawing", {"draw", "blank", "draw"}, 3}),
                         [](const testing::TestParamInfo<SwapCase> &info) { return info.param.name; });

} // namespace
