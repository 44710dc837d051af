// The command line's number reading, checked without a display: the shared
// table of readings, and agreement with the C library's strtod on many more
// texts, those that lie exactly between two doubles among them.
#include "coordinates.hpp"
#include "readings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

class CoordinateReading : public testing::TestWithParam<Reading> {};

TEST_P(CoordinateReading, ReadsTheLeadingNumber)
{
    const Reading reading = GetParam();
    const double value = toCoordinate(reading.text);
    EXPECT_EQ(bitsOf(value), bitsOf(reading.value)) << printable(reading.text) << " read as " << value;
}

INSTANTIATE_TEST_SUITE_P(Texts, CoordinateReading, testing::ValuesIn(readings()));

class NanCoordinateReading : public testing::TestWithParam<NanReading> {};

TEST_P(NanCoordinateReading, ReadsNotANumberWithItsSignAndPayload)
{
    const NanReading reading = GetParam();
    EXPECT_EQ(bitsOf(toCoordinate(reading.text)), reading.bits) << printable(reading.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, NanCoordinateReading, testing::ValuesIn(nanReadings()));

TEST(CoordinateReading, TakesTheSixTextsInOrder)
{
    const std::array<const char *, 6> texts{"1", "-2", "3.5", "x", "5e0", " 6"};
    const Coordinates expected{1.0, -2.0, 3.5, 0.0, 5.0, 6.0};
    EXPECT_EQ(toCoordinates(texts.data()), expected);
}

#ifdef __GLIBC__
// Every text that is compared with glibc's own reading: the differences, up
// to ten of them, each with both readings' bits.
class AsTheCLibrary : public testing::Test {
  protected:
    void compare(const std::string &text)
    {
        ++compared_;
        const std::uint64_t ours = bitsOf(toCoordinate(text.c_str()));
        const std::uint64_t theirs = bitsOf(std::strtod(text.c_str(), nullptr));
        if (ours != theirs && differences_.size() < 10) {
            std::array<char, 64> bits{};
            (void)std::snprintf(bits.data(), bits.size(), ": %016" PRIx64 ", strtod %016" PRIx64, ours,
                                theirs);
            differences_.push_back(printable(text.substr(0, 120).c_str()) + bits.data());
        }
    }

    void TearDown() override
    {
        EXPECT_GT(compared_, 0U);
        for (const std::string &difference : differences_)
            ADD_FAILURE() << difference;
    }

  private:
    std::size_t compared_ = 0;
    std::vector<std::string> differences_;
};

TEST_F(AsTheCLibrary, ReadsTextsOfEveryShapeAlike)
{
    NumberTexts texts(20270104);
    for (int i = 0; i < 200000; ++i)
        compare(texts.next());
}

// The decimals exactly between 4,000 pairs of neighbouring doubles, and just
// above and below each (midpointTexts): the hardest roundings.
TEST_F(AsTheCLibrary, RoundsTheMidpointsBetweenDoublesAlike)
{
    if (std::numeric_limits<long double>::digits < 54)
        GTEST_SKIP() << "this machine's long double cannot hold the midpoint of two doubles";
    for (const std::string &text : midpointTexts(7, 4000))
        compare(text);
}
#endif

} // namespace
