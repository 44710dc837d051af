// Exact conversions of a number's digits to the nearest double, ties to even,
// with no wider floating-point type on the way: the browser's long double is a
// 128-bit software type, and its code would be a third of the page's download.
#pragma once

#include <cstddef>
#include <cstdint>

// The most significant decimal digits that are read: 768 decide every
// rounding, so a number that has more is read as its first 800 followed by a
// 1 where any of the rest is not 0.
constexpr std::size_t keptDecimalDigits = 800;

// The double nearest to (significand + a little, where inexact) × 2^exponent:
// infinity above the largest double, zero or a denormal below the smallest
// normal one.
double nearestBinary(std::uint64_t significand, bool inexact, std::int64_t exponent);

// The double nearest to 0.d₁d₂…dₙ × 10^point, for the count digits values
// (0 to 9 each, the first not 0, at most keptDecimalDigits + 1 of them).
double nearestDecimal(const std::uint8_t *digits, std::size_t count, std::int64_t point);
