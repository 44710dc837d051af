// Lenient number reading for the command line, to the bit as C's strtod reads
// numbers in the C locale (glibc's, NaN's payload included), in every build:
// the browser's C library would take its long double for it, and Windows' C
// libraries differ on hexadecimal numbers.
#include "coordinates.hpp"

#include "exact_double.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The C locale's white space: space, \t, \n, \v, \f and \r.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A letter in lower case; anything else as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A hexadecimal digit's value, or -1.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (lower(c) >= 'a' && lower(c) <= 'f')
        return lower(c) - 'a' + 10;
    return -1;
}

// Whether text begins with word (written in lower case), in any case.
bool beginsWith(const char *text, const char *word)
{
    for (; *word != '\0'; ++text, ++word) {
        if (lower(*text) != *word)
            return false;
    }
    return true;
}

// Reads the exponent after an 'e' or a 'p' into exponent: an optional sign
// and one digit or more, or nothing is read. Beyond 10^15 it stays there: a
// text's own digits move the point by less, and the result is the same.
void readExponent(const char *text, std::int64_t &exponent)
{
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (!isDigit(*text))
        return;
    constexpr std::int64_t bound = 1000000000000000;
    std::int64_t value = 0;
    for (; isDigit(*text); ++text)
        value = value < bound ? (value * 10) + (*text - '0') : bound;
    exponent += negative ? -value : value;
}

// A decimal number: digits with an optional point, then an optional exponent.
// The text begins with a digit, or a point and a digit.
double readDecimal(const char *text)
{
    std::array<std::uint8_t, keptDecimalDigits + 1> digits{};
    std::size_t count = 0;
    std::int64_t point = 0;
    bool inexact = false;
    // Leading zeros are not kept, and move the point where they follow it.
    auto take = [&](char c, bool fraction) {
        const auto digit = static_cast<std::uint8_t>(c - '0');
        if (count == 0 && digit == 0) {
            point -= fraction ? 1 : 0;
            return;
        }
        if (count < keptDecimalDigits)
            digits[count++] = digit;
        else
            inexact = inexact || digit != 0;
        point += fraction ? 0 : 1;
    };
    for (; isDigit(*text); ++text)
        take(*text, false);
    if (*text == '.') {
        for (++text; isDigit(*text); ++text)
            take(*text, true);
    }
    if (lower(*text) == 'e')
        readExponent(text + 1, point);
    if (inexact)
        digits[count++] = 1;
    return nearestDecimal(digits.data(), count, point);
}

// A hexadecimal number after its 0x: digits with an optional point, then an
// optional binary exponent. It begins with a digit, or a point and a digit.
double readHexadecimal(const char *text)
{
    std::uint64_t significand = 0;
    std::int64_t exponent = 0;
    bool inexact = false;
    // Up to 64 bits are kept; the digits after those only count.
    auto take = [&](int digit, bool fraction) {
        if (significand >> 60U == 0) {
            significand = (significand * 16) + static_cast<std::uint64_t>(digit);
            exponent -= fraction ? 4 : 0;
        } else {
            exponent += fraction ? 0 : 4;
            inexact = inexact || digit != 0;
        }
    };
    for (; hexValue(*text) >= 0; ++text)
        take(hexValue(*text), false);
    if (*text == '.') {
        for (++text; hexValue(*text) >= 0; ++text)
            take(hexValue(*text), true);
    }
    if (lower(*text) == 'p')
        readExponent(text + 1, exponent);
    return nearestBinary(significand, inexact, exponent);
}

// The payload of a NaN written nan(text): text read as a whole number in C's
// ways (0x for hexadecimal, a leading 0 for octal), up to 2^64 - 1, and only
// where all of it reads so; otherwise none.
std::uint64_t nanPayload(const char *text, std::size_t length)
{
    const char *end = text + length;
    int base = 10;
    if (length > 0 && *text == '0') {
        const bool hexadecimal = lower(text[1]) == 'x' && text + 2 < end;
        base = hexadecimal ? 16 : 8;
        text += hexadecimal ? 2 : 0;
    }
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (; text != end; ++text) {
        const int digit = hexValue(*text);
        if (digit < 0 || digit >= base)
            return 0;
        const auto step = static_cast<std::uint64_t>(base);
        tooLarge = tooLarge || value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / step;
        value = (value * step) + static_cast<std::uint64_t>(digit);
    }
    return tooLarge ? UINT64_MAX : value;
}

// A quiet NaN, after "nan": with the payload of an n-char-sequence in
// parentheses that follows, in the bits below the quiet one.
double readNan(const char *text)
{
    std::uint64_t payload = 0;
    if (*text == '(') {
        const char *end = text + 1;
        while (isDigit(*end) || (lower(*end) >= 'a' && lower(*end) <= 'z') || *end == '_')
            ++end;
        if (*end == ')')
            payload = nanPayload(text + 1, static_cast<std::size_t>(end - text - 1));
    }
    constexpr std::uint64_t quietNan = 0x7ff8000000000000;
    constexpr std::uint64_t payloadBits = 0x0007ffffffffffff;
    const std::uint64_t bits = quietNan | (payload & payloadBits);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

double toCoordinate(const char *text)
{
    while (isSpace(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    double value = 0.0;
    if (beginsWith(text, "inf")) {
        value = HUGE_VAL;
    } else if (beginsWith(text, "nan")) {
        value = readNan(text + 3);
    } else if (text[0] == '0' && lower(text[1]) == 'x' &&
               (hexValue(text[2]) >= 0 || (text[2] == '.' && hexValue(text[3]) >= 0))) {
        value = readHexadecimal(text + 2);
    } else if (isDigit(text[0]) || (text[0] == '.' && isDigit(text[1]))) {
        value = readDecimal(text);
    } else {
        // No number: 0, without the sign.
        return 0.0;
    }
    return negative ? -value : value;
}

Coordinates toCoordinates(const char *const *texts)
{
    Coordinates coordinates{};
    for (std::size_t i = 0; i < coordinates.size(); ++i)
        coordinates[i] = toCoordinate(texts[i]);
    return coordinates;
}
