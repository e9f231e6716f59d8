// Scaling an extended value by a power of ten, the way operand texts and
// results both are: x * 10^n for n > 0 and x / 10^-n for n < 0, in up to
// three steps each rounded to extended, with m = |n|:
//   10^(m mod 32), then 10^(32 * ((m / 32) mod 16)), then 10^(512 * (m / 512)),
// a step being left out when its power is 10^0 (apart from the first,
// where 10^0 changes nothing).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "calc/ext80.h"
#include "calc/pow10_table.h"

namespace calc {

// The tables' powers prepared as divisors, for the steps of a division.
template <std::size_t N>
constexpr std::array<ExtDivisor, N> pow10_divisors(const Ext80 (&powers)[N]) {
  std::array<ExtDivisor, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = ExtDivisor::of(powers[i]);
  return out;
}
inline constexpr auto kPow10SmallDivisors = pow10_divisors(kPow10Small);
inline constexpr auto kPow10MidDivisors = pow10_divisors(kPow10Mid);
inline constexpr auto kPow10LargeDivisors = pow10_divisors(kPow10Large);

// Requires |n| < 5120, the last power with a place in the tables being 10^(4608 + 511).
Ext80 scale_pow10(Ext80 x, std::int32_t n, unsigned& flags) noexcept;

}  // namespace calc
