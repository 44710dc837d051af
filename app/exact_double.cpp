// Rounds a binary or a decimal number to the nearest double, exactly: the
// decimal one through whole numbers of up to 4096 bits, so that no step rounds.
#include "exact_double.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A whole number of up to 4096 bits, 32 of them in each limb, lowest first.
// Every one made below is smaller: the digits kept are under 10^801 (2661
// bits), a divisor is at most 10^1131 (3758 bits), and each is shifted by at
// most 63 bits more.
struct Whole {
    std::array<std::uint32_t, 128> limbs{};
    std::size_t size = 0;
};

// number × factor + addend.
void multiplyAdd(Whole &number, std::uint32_t factor, std::uint32_t addend)
{
    std::uint64_t carry = addend;
    for (std::size_t i = 0; i < number.size; ++i) {
        carry += static_cast<std::uint64_t>(number.limbs[i]) * factor;
        number.limbs[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32U;
    }
    if (carry != 0)
        number.limbs[number.size++] = static_cast<std::uint32_t>(carry);
}

// number × 10^power.
void multiplyByPowerOfTen(Whole &number, std::int64_t power)
{
    constexpr std::uint32_t nineDigits = 1000000000;
    for (; power >= 9; power -= 9)
        multiplyAdd(number, nineDigits, 0);
    std::uint32_t rest = 1;
    for (; power > 0; --power)
        rest *= 10;
    multiplyAdd(number, rest, 0);
}

std::int64_t bitLength(const Whole &number)
{
    if (number.size == 0)
        return 0;
    std::int64_t length = static_cast<std::int64_t>(number.size - 1) * 32;
    for (std::uint32_t top = number.limbs[number.size - 1]; top != 0; top >>= 1U)
        ++length;
    return length;
}

// number × 2^bits.
void shiftLeft(Whole &number, std::int64_t bits)
{
    if (number.size == 0 || bits <= 0)
        return;
    const auto limbShift = static_cast<std::size_t>(bits / 32);
    const auto bitShift = static_cast<unsigned>(bits % 32);
    const std::size_t size = number.size + limbShift + 1;
    for (std::size_t i = size; i-- > 0;) {
        const std::uint64_t high =
            i >= limbShift && i - limbShift < number.size ? number.limbs[i - limbShift] : 0;
        const std::uint64_t low =
            i >= limbShift + 1 && i - limbShift - 1 < number.size ? number.limbs[i - limbShift - 1] : 0;
        number.limbs[i] = static_cast<std::uint32_t>(((high << 32U) | low) >> (32U - bitShift));
    }
    number.size = size;
    while (number.size > 0 && number.limbs[number.size - 1] == 0)
        --number.size;
}

// number / 2, rounded down.
void halve(Whole &number)
{
    for (std::size_t i = 0; i < number.size; ++i) {
        const std::uint32_t next = i + 1 < number.size ? number.limbs[i + 1] : 0;
        number.limbs[i] = (number.limbs[i] >> 1U) | (next << 31U);
    }
    if (number.size > 0 && number.limbs[number.size - 1] == 0)
        --number.size;
}

bool lessThan(const Whole &a, const Whole &b)
{
    if (a.size != b.size)
        return a.size < b.size;
    for (std::size_t i = a.size; i-- > 0;) {
        if (a.limbs[i] != b.limbs[i])
            return a.limbs[i] < b.limbs[i];
    }
    return false;
}

// a - b, where b is not larger than a.
void subtract(Whole &a, const Whole &b)
{
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size; ++i) {
        const std::uint64_t taken = (i < b.size ? b.limbs[i] : 0) + borrow;
        borrow = a.limbs[i] < taken ? 1 : 0;
        a.limbs[i] = static_cast<std::uint32_t>((borrow << 32U) + a.limbs[i] - taken);
    }
    while (a.size > 0 && a.limbs[a.size - 1] == 0)
        --a.size;
}

// The largest and smallest binary exponents that could still give a finite,
// non-zero double, with room to spare: beyond them the result is the same.
constexpr std::int64_t exponentBound = 4000;

} // namespace

double nearestBinary(std::uint64_t significand, bool inexact, std::int64_t exponent)
{
    if (significand == 0)
        return 0.0;
    std::int64_t length = 0;
    for (std::uint64_t rest = significand; rest != 0; rest >>= 1U)
        ++length;
    // The leading bit's exponent, and how many bits the double keeps from it:
    // 53, or fewer down among the denormals, whose last bit is 2^-1074.
    const std::int64_t leading = exponent + length - 1;
    if (leading > exponentBound)
        return HUGE_VAL;
    const std::int64_t kept = std::min<std::int64_t>(53, leading + 1075);
    if (kept < 0)
        return 0.0;
    const std::int64_t dropped = length - kept;
    if (dropped <= 0)
        return std::ldexp(static_cast<double>(significand), static_cast<int>(exponent));
    // Rounded to nearest, ties to even; what was inexact lies just above the
    // dropped bits, so a tie with it rounds up.
    const auto shift = static_cast<unsigned>(dropped);
    const std::uint64_t top = shift >= 64 ? 0 : significand >> shift;
    const std::uint64_t rest = shift >= 64 ? significand : significand & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = rest > half || (rest == half && (inexact || (top & 1U) != 0));
    // Exact: at most 2^53, at a scale that a double has.
    return std::ldexp(static_cast<double>(top + (up ? 1 : 0)), static_cast<int>(exponent + dropped));
}

double nearestDecimal(const std::uint8_t *digits, std::size_t count, std::int64_t point)
{
    // At least 10^(point - 1): above the largest double from point 310 on.
    // Under 10^point: under half the smallest denormal from point -324 down.
    if (count == 0 || point < -330)
        return 0.0;
    if (point > 310)
        return HUGE_VAL;
    // The value is whole / 10^-power, or whole × 10^power.
    Whole whole;
    for (std::size_t i = 0; i < count; ++i)
        multiplyAdd(whole, 10, digits[i]);
    const std::int64_t power = point - static_cast<std::int64_t>(count);
    Whole divisor;
    multiplyAdd(divisor, 1, 1);
    if (power >= 0)
        multiplyByPowerOfTen(whole, power);
    else
        multiplyByPowerOfTen(divisor, -power);

    // Scaled by 2^scale, so that the quotient has 63 or 64 bits: from
    // 2^(wholeBits - divisorBits - 1) to 2^(wholeBits - divisorBits + 1)
    // before. Then divided bit by bit, the divisor moved down one bit each time.
    const std::int64_t scale = 63 - (bitLength(whole) - bitLength(divisor));
    shiftLeft(whole, scale);
    shiftLeft(divisor, -scale);
    shiftLeft(divisor, 63);
    std::uint64_t quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (!lessThan(whole, divisor)) {
            subtract(whole, divisor);
            quotient |= std::uint64_t{1} << static_cast<unsigned>(bit);
        }
        halve(divisor);
    }
    return nearestBinary(quotient, whole.size != 0, -scale);
}
