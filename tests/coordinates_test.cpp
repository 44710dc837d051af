// The command line's number reading, checked without a display.
#include "coordinates.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Feeds texts to toCoordinate and toCoordinates and compares the results with expected doubles. A
// Reading pairs one text with its value; the parameterized test takes each pair in turn and
// compares through sameBits, while PrintTo makes the pair readable in listings. NaN and the
// six-text array have tests of their own, since neither fits a single bit-exact pair.
struct Reading {
    const char *text;
    double value;
};

// Shows a case as its text in test names, in printable ASCII: tabs and
// newlines spelled out, every other byte outside it as \xHH.
void PrintTo(const Reading &reading, std::ostream *out)
{
    *out << '"';
    for (const char *c = reading.text; *c != '\0'; ++c) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and spoil the
        // range test and the shifts; as unsigned, \377 is 0xff and prints as \xff.
        const auto byte = static_cast<unsigned char>(*c);
        if (*c == '\t') {
            *out << "\\t";
        } else if (*c == '\n') {
            *out << "\\n";
        } else if (byte < 0x20 || byte > 0x7e) {
            // Sixteen digits and the literal's closing NUL make 17.
            constexpr std::array<char, 17> hex{"0123456789abcdef"};
            *out << "\\x" << hex.at(byte >> 4U) << hex.at(byte & 0xfU);
        } else {
            *out << *c;
        }
    }
    *out << '"';
}

// Whether two doubles are the same to the bit (so -0.0 differs from 0.0).
bool sameBits(double a, double b)
{
    std::uint64_t bitsA = 0;
    std::uint64_t bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof a);
    std::memcpy(&bitsB, &b, sizeof b);
    return bitsA == bitsB;
}

const double infinity = std::numeric_limits<double>::infinity();
// The smallest positive subnormal, 2^-1074, which the text 0x1p-1074 must reach without rounding
// to zero.
const double smallest = std::numeric_limits<double>::denorm_min();
const double largest = std::numeric_limits<double>::max();

class CoordinateReading : public testing::TestWithParam<Reading> {};

TEST_P(CoordinateReading, ReadsTheLeadingNumber)
{
    const Reading reading = GetParam();
    const double value = toCoordinate(reading.text);
    EXPECT_TRUE(sameBits(value, reading.value)) << '"' << reading.text << "\" read as " << value;
}

// Octal escapes end after three digits, so \200abc stays four characters; a hex escape would
// swallow the letters abc too.
INSTANTIATE_TEST_SUITE_P(
    Texts, CoordinateReading,
    testing::Values(Reading{"0.5", 0.5}, Reading{"-0.5", -0.5}, Reading{"+.25", 0.25},
                    Reading{" -0.75", -0.75}, Reading{"\t\n 1", 1.0}, Reading{"0.5xyz", 0.5},
                    Reading{"1e-1", 0.1}, Reading{"2E+1", 20.0}, Reading{"abc", 0.0}, Reading{"", 0.0},
                    Reading{"--help", 0.0}, Reading{"0,5", 0.0}, Reading{"-0", -0.0}, Reading{"0x10", 16.0},
                    Reading{"1e400", infinity}, Reading{"-1e400", -infinity}, Reading{"1e-400", 0.0},
                    Reading{"inf", infinity}, Reading{"-Infinity", -infinity}, Reading{"\v\f\r 12", 12.0},
                    Reading{"+", 0.0}, Reading{".", 0.0}, Reading{"e5", 0.0}, Reading{"1e", 1.0},
                    Reading{"0x1p-1074", smallest}, Reading{"0x1.fffffffffffffp1023", largest},
                    Reading{"\377\376\200abc", 0.0}));

TEST(CoordinateReading, ReadsNotANumberAsNaN)
{
    // A NaN's sign and payload bits may differ, so isnan decides here instead of sameBits.
    for (const char *text : {"nan", "NAN(123)", "-nan"})
        EXPECT_TRUE(std::isnan(toCoordinate(text))) << text;
}

TEST(CoordinateReading, TakesTheSixTextsInOrder)
{
    const std::array<const char *, 6> texts{"1", "-2", "3.5", "x", "5e0", " 6"};
    // The unreadable "x" still fills its place with 0.0, so 5.0 and 6.0 do not shift forward.
    const Coordinates expected{1.0, -2.0, 3.5, 0.0, 5.0, 6.0};
    EXPECT_EQ(toCoordinates(texts.data()), expected);
}

} // namespace
