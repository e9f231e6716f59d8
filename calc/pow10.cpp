/*
 * Splits |n| into three table indices and chains one rounded multiplication or division per index,
 * so step order can affect the last bit.
 */
#include "calc/pow10.h"

#include <cassert>

namespace calc {

Ext80 scale_pow10(Ext80 x, std::int32_t n, unsigned& flags) noexcept {
  const std::uint32_t m = static_cast<std::uint32_t>(n < 0 ? -n : n);
  assert(m < 5120);
  // For n = -600: small 24, mid 2, large 1, as 24 + 64 + 512 = 600.
  const std::uint32_t small = m % 32;
  const std::uint32_t mid = (m / 32) % 16;
  const std::uint32_t large = m / 512;
  if (n > 0) {
    x = ext_mul(x, kPow10Small[small], flags);
    if (mid != 0) x = ext_mul(x, kPow10Mid[mid], flags);
    if (large != 0) x = ext_mul(x, kPow10Large[large], flags);
  } else if (n < 0) {
    // Divides because 10^-1 has no finite binary form, while 10^1 is exact.
    x = ext_div(x, kPow10SmallDivisors[small], flags);
    if (mid != 0) x = ext_div(x, kPow10MidDivisors[mid], flags);
    if (large != 0) x = ext_div(x, kPow10LargeDivisors[large], flags);
  }
  return x;
}

}  // namespace calc
