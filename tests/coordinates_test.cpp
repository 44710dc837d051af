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

// Shows a text in test names in printable ASCII: tabs and newlines spelled
// out, every other byte outside it as \xHH.
std::string printable(const char *text)
{
    std::string shown = "\"";
    for (const char *c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (*c == '\t') {
            shown += "\\t";
        } else if (*c == '\n') {
            shown += "\\n";
        } else if (byte < 0x20 || byte > 0x7e) {
            constexpr std::array<char, 17> hex{"0123456789abcdef"};
            shown += std::string("\\x") + hex.at(byte >> 4U) + hex.at(byte & 0xfU);
        } else {
            shown += *c;
        }
    }
    return shown + '"';
}

} // namespace

void PrintTo(const Reading &reading, std::ostream *out) { *out << printable(reading.text); }
void PrintTo(const NanReading &reading, std::ostream *out) { *out << printable(reading.text); }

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
        const std::uint64_t exponent = i % 8 == 0   ? 2046
                                       : i % 4 == 0 ? random.random() % 2
                                                    : random.random() % 2047;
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
