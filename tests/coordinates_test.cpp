// The command line's number reading, checked without a display: the shared
// table of readings, and agreement with the C library's strtod on many more
// texts, those that lie exactly between two doubles among them.
#include "coordinates.hpp"
#include "readings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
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

// The decimals exactly between two neighbouring doubles, and a digit above
// and below each: the hardest roundings, ties to even among them, from the
// denormals to the largest doubles. glibc writes a long double's exact
// decimal, which holds such a midpoint wherever it has 54 bits or more.
TEST_F(AsTheCLibrary, RoundsTheMidpointsBetweenDoublesAlike)
{
    if (std::numeric_limits<long double>::digits < 54)
        GTEST_SKIP() << "this machine's long double cannot hold the midpoint of two doubles";
    NumberTexts random(7);
    std::vector<char> text(2000);
    for (int i = 0; i < 4000; ++i) {
        // Doubles of every exponent, the denormals' and the largest more often.
        std::uint64_t exponent = random.random() % 2047;
        if (i % 8 == 0)
            exponent = 2046;
        else if (i % 4 == 0)
            exponent = random.random() % 2;
        const std::uint64_t bits = (exponent << 52U) | (random.random() & 0xfffffffffffffU);
        double low = 0.0;
        std::memcpy(&low, &bits, sizeof low);
        const double high = std::nextafter(low, std::numeric_limits<double>::infinity());
        const long double midpoint = (static_cast<long double>(low) + static_cast<long double>(high)) / 2;
        const int length = std::snprintf(text.data(), text.size(), "%.1100Le", midpoint);
        ASSERT_GT(length, 0);
        std::string exact(text.data(), static_cast<std::size_t>(length));
        compare(exact);
        // The same with its last kept digit one higher and one lower.
        const std::size_t mark = exact.find('e');
        std::string mantissa = exact.substr(0, mark);
        while (mantissa.size() > 3 && mantissa.back() == '0')
            mantissa.pop_back();
        const std::string exponentText = exact.substr(mark);
        std::string above = mantissa;
        above += '1';
        compare(above += exponentText);
        if (mantissa.back() != '.' && mantissa.back() > '0') {
            mantissa.back() = static_cast<char>(mantissa.back() - 1);
            compare(mantissa += exponentText);
        }
    }
}
#endif

} // namespace
