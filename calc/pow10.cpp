#include "pow10.h"

#include <array>
#include <cassert>

#include "pow10_table.h"

namespace calc {
namespace {

template <std::size_t N>
constexpr std::array<ExtDivisor, N> prepare(const Ext80 (&powers)[N]) {
  std::array<ExtDivisor, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = ExtDivisor::of(powers[i]);
  return out;
}

constexpr auto kSmallDivisor = prepare(kPow10Small);
constexpr auto kMidDivisor = prepare(kPow10Mid);
constexpr auto kLargeDivisor = prepare(kPow10Large);

}  // namespace

Ext80 scale_pow10(Ext80 x, std::int32_t n, unsigned& flags) noexcept {
  const std::uint32_t m = static_cast<std::uint32_t>(n < 0 ? -n : n);
  assert(m < 5120);
  const std::uint32_t small = m % 32;
  const std::uint32_t mid = (m / 32) % 16;
  const std::uint32_t large = m / 512;
  if (n > 0) {
    x = ext_mul(x, kPow10Small[small], flags);
    if (mid != 0) x = ext_mul(x, kPow10Mid[mid], flags);
    if (large != 0) x = ext_mul(x, kPow10Large[large], flags);
  } else if (n < 0) {
    x = ext_div(x, kSmallDivisor[small], flags);
    if (mid != 0) x = ext_div(x, kMidDivisor[mid], flags);
    if (large != 0) x = ext_div(x, kLargeDivisor[large], flags);
  }
  return x;
}

}  // namespace calc
