// The number readings that the command line must give, shared by the native
// test and the browser build's check: each text with the double it reads as,
// to the bit, and a generator of texts on which the reading must agree with the
// C library's strtod.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

struct Reading {
    const char *text;
    double value;
};

// A NaN's reading, by its bits: glibc keeps the payload that nan(…) gives.
struct NanReading {
    const char *text;
    std::uint64_t bits;
};

inline std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Shows a text in printable ASCII, in quotes: tabs and newlines spelled out,
// every other byte outside it as \xHH.
inline std::string printable(const char *text)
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

// How GoogleTest names a reading's case: by its text.
inline void PrintTo(const Reading &reading, std::ostream *out) { *out << printable(reading.text); }
inline void PrintTo(const NanReading &reading, std::ostream *out) { *out << printable(reading.text); }

// Leading space, signs, trailing text, no number at all, hexadecimal numbers,
// infinities, out of range both ways, denormals, and ties to even.
inline std::array<Reading, 47> readings()
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double smallest = std::numeric_limits<double>::denorm_min();
    const double largest = std::numeric_limits<double>::max();
    const double smallestNormal = std::numeric_limits<double>::min();
    return {{{"0.5", 0.5},
             {"-0.5", -0.5},
             {"+.25", 0.25},
             {" -0.75", -0.75},
             {"\t\n 1", 1.0},
             {"0.5xyz", 0.5},
             {"1e-1", 0.1},
             {"2E+1", 20.0},
             {"abc", 0.0},
             {"", 0.0},
             {"--help", 0.0},
             {"-", 0.0},
             {"+-1", 0.0},
             {"0,5", 0.0},
             {"-0", -0.0},
             {"0x10", 16.0},
             {"1e400", infinity},
             {"-1e400", -infinity},
             {"1e-400", 0.0},
             {"0e999999999999999999999", 0.0},
             {"inf", infinity},
             {"-Infinity", -infinity},
             {"\v\f\r 12", 12.0},
             {"+", 0.0},
             {".", 0.0},
             {"e5", 0.0},
             {"1e", 1.0},
             {"1.e1", 10.0},
             {"0x", 0.0},
             {"0x.8p1", 1.0},
             {"0X1P-1074", smallest},
             {"0x1p-1075", 0.0},
             {"0x1.8p-1074", 2 * smallest},
             {"0x1.fffffffffffffp1023", largest},
             {"0x1.fffffffffffff8p1023", infinity},
             {"0x1.00000000000008p0", 1.0},
             {"0x1.000000000000080000000001p0", 1.0 + std::numeric_limits<double>::epsilon()},
             {"4.9406564584124654e-324", smallest},
             {"2.4703282292062327e-324", 0.0},
             {"2.4703282292062328e-324", smallest},
             {"2.2250738585072014e-308", smallestNormal},
             {"1.7976931348623157e308", largest},
             {"1.7976931348623159e308", infinity},
             {"9007199254740993", 9007199254740992.0},
             {"9007199254740995", 9007199254740996.0},
             {"9007199254740993.000000000000000000000000000000000000000000000000000000000001",
              9007199254740994.0},
             {"\377\376\200abc", 0.0}}};
}

// NaNs: quiet, with the sign given, and the payload of nan(…) below the quiet
// bit where its text reads wholly as a number in C's ways.
inline std::array<NanReading, 9> nanReadings()
{
    return {{{"nan", 0x7ff8000000000000},
             {"-NaN", 0xfff8000000000000},
             {"NAN(123)", 0x7ff800000000007b},
             {"nan(0x1f)", 0x7ff800000000001f},
             {"nan(017)", 0x7ff800000000000f},
             {"nan(08)", 0x7ff8000000000000},
             {"nan(0xg)", 0x7ff8000000000000},
             {"-nan(99999999999999999999999)", 0xffffffffffffffff},
             {"nan(5", 0x7ff8000000000000}}};
}

// Texts made of pieces that take the reading down each of its paths: digits,
// points, exponents, signs, hexadecimal, infinities, NaNs, spaces, numbers at
// the edges of the doubles' range, and runs of up to 900 digits. The same
// seed gives the same texts on every machine.
class NumberTexts {
  public:
    explicit NumberTexts(std::uint64_t seed) : state_(seed | 1U) {}

    std::string next()
    {
        static constexpr std::array<const char *, 40> pieces{"0",
                                                             "1",
                                                             "5",
                                                             "9",
                                                             "00000",
                                                             "99999999",
                                                             "12345678901234567890",
                                                             ".",
                                                             "e",
                                                             "E",
                                                             "+",
                                                             "-",
                                                             "x",
                                                             "p",
                                                             "P",
                                                             "a",
                                                             "f",
                                                             "g",
                                                             " ",
                                                             "\t",
                                                             "inf",
                                                             "nan",
                                                             "(",
                                                             ")",
                                                             "_",
                                                             "0x",
                                                             "1e308",
                                                             "e-324",
                                                             "e-330",
                                                             "e309",
                                                             "e310",
                                                             "p-1074",
                                                             "p1023",
                                                             "2.4703282292062327e-324",
                                                             "4.9406564584124654e-324",
                                                             "1.7976931348623158e308",
                                                             "9007199254740993",
                                                             "0.1",
                                                             "fffffffffffff",
                                                             "00000000000000000000000000000000000000000001"};
        std::string text;
        if (random() % 4 == 0) {
            text = random() % 2 == 0 ? "0x" : "";
            for (auto length = random() % 900; length > 0; --length)
                text += static_cast<char>('0' + (random() % 10));
        }
        for (auto count = 1 + (random() % 8); count > 0; --count)
            text += pieces.at(random() % pieces.size());
        return text;
    }

    // A number of 64 random bits, from xorshift64*: small, and the same everywhere.
    std::uint64_t random()
    {
        state_ ^= state_ >> 12U;
        state_ ^= state_ << 25U;
        state_ ^= state_ >> 27U;
        return state_ * 0x2545F4914F6CDD1DULL;
    }

  private:
    std::uint64_t state_;
};

// The decimals exactly between pairs of neighbouring doubles, each with a
// digit more above it and one less below it: the hardest roundings, ties to
// even among them, from the denormals to the largest doubles, more of those
// two. The C library writes a long double's exact decimal, which holds such a
// midpoint wherever it has 54 bits or more; elsewhere there are none.
inline std::vector<std::string> midpointTexts(std::uint64_t seed, int pairs)
{
    std::vector<std::string> texts;
    if (std::numeric_limits<long double>::digits < 54)
        return texts;
    NumberTexts random(seed);
    std::vector<char> text(2000);
    for (int i = 0; i < pairs; ++i) {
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
        if (length <= 0)
            continue;
        const std::string exact(text.data(), static_cast<std::size_t>(length));
        texts.push_back(exact);
        const std::size_t mark = exact.find('e');
        std::string digits = exact.substr(0, mark);
        while (digits.size() > 3 && digits.back() == '0')
            digits.pop_back();
        const std::string exponentText = exact.substr(mark);
        std::string above = digits;
        above += '1';
        texts.push_back(above += exponentText);
        if (digits.back() != '.' && digits.back() > '0') {
            digits.back() = static_cast<char>(digits.back() - 1);
            texts.push_back(digits += exponentText);
        }
    }
    return texts;
}
