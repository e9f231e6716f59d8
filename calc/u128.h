// The core's 128-bit unsigned integer, u128: the compiler's own
// `unsigned __int128` where it has one (every 64-bit target of GCC and
// Clang), and PortableU128 below, two 64-bit words, where it has none
// (32-bit ARM and x86) or where the build asks for it
// (RECHNER_PORTABLE_U128, so that a 64-bit machine can test what a 32-bit
// one runs). The core uses only what both offer:
//   - construction from a 64-bit word, u128{x}, and from 0 and 1;
//   - ~ & | + - (modulo 2^128), == and !=;
//   - << and >> by 0 to 127 places, and their assignments;
//   - static_cast<std::uint64_t>(x), the low word;
//   - wide_product(a, b), the full product of two 64-bit words;
//   - narrow_quotient(num, d, rem), a 128-by-64 division whose quotient
//     fits 64 bits (num < d x 2^64).
// Everything is constexpr: the divisor tables are computed while compiling.
//
//   wide_product(~0ull, ~0ull) >> 64           -> 0xFFFFFFFFFFFFFFFE
//   narrow_quotient(u128{1} << 64 | 7, 10, r)  -> 0x199999999999999A, r = 3
#pragma once

#include <bit>
#include <cstdint>

namespace calc {

class PortableU128 {
 public:
  constexpr PortableU128() = default;
  // Implicit, as the built-in type converts from a word.
  constexpr PortableU128(std::uint64_t low) noexcept : lo_(low) {}
  static constexpr PortableU128 from_words(std::uint64_t high, std::uint64_t low) noexcept {
    PortableU128 r;
    r.hi_ = high;
    r.lo_ = low;
    return r;
  }
  constexpr std::uint64_t high() const noexcept { return hi_; }
  constexpr std::uint64_t low() const noexcept { return lo_; }
  constexpr explicit operator std::uint64_t() const noexcept { return lo_; }

  friend constexpr bool operator==(PortableU128, PortableU128) = default;

  friend constexpr PortableU128 operator~(PortableU128 a) noexcept { return from_words(~a.hi_, ~a.lo_); }
  friend constexpr PortableU128 operator&(PortableU128 a, PortableU128 b) noexcept {
    return from_words(a.hi_ & b.hi_, a.lo_ & b.lo_);
  }
  friend constexpr PortableU128 operator|(PortableU128 a, PortableU128 b) noexcept {
    return from_words(a.hi_ | b.hi_, a.lo_ | b.lo_);
  }
  friend constexpr PortableU128 operator+(PortableU128 a, PortableU128 b) noexcept {
    const std::uint64_t lo = a.lo_ + b.lo_;
    return from_words(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
  }
  friend constexpr PortableU128 operator-(PortableU128 a, PortableU128 b) noexcept {
    return from_words(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_);
  }
  // Requires 0 <= n < 128, as the built-in shifts do.
  friend constexpr PortableU128 operator<<(PortableU128 a, int n) noexcept {
    if (n == 0) return a;
    if (n >= 64) return from_words(a.lo_ << (n - 64), 0);
    return from_words((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
  }
  friend constexpr PortableU128 operator>>(PortableU128 a, int n) noexcept {
    if (n == 0) return a;
    if (n >= 64) return from_words(0, a.hi_ >> (n - 64));
    return from_words(a.hi_ >> n, (a.lo_ >> n) | (a.hi_ << (64 - n)));
  }
  constexpr PortableU128& operator<<=(int n) noexcept { return *this = *this << n; }
  constexpr PortableU128& operator>>=(int n) noexcept { return *this = *this >> n; }
  constexpr PortableU128& operator|=(PortableU128 b) noexcept { return *this = *this | b; }
  constexpr PortableU128& operator&=(PortableU128 b) noexcept { return *this = *this & b; }
  constexpr PortableU128& operator+=(PortableU128 b) noexcept { return *this = *this + b; }
  constexpr PortableU128& operator-=(PortableU128 b) noexcept { return *this = *this - b; }

 private:
  std::uint64_t hi_ = 0;
  std::uint64_t lo_ = 0;
};

// The product of two 64-bit words in four 32-bit partial products; the
// middle sum, at most 3 x (2^32 - 1), cannot overflow its 64 bits.
constexpr PortableU128 portable_wide_product(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t kMask = 0xFFFFFFFF;
  const std::uint64_t a0 = a & kMask, a1 = a >> 32;
  const std::uint64_t b0 = b & kMask, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & kMask) + (p10 & kMask);
  return PortableU128::from_words(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kMask));
}

// num / d and its remainder for num < d x 2^64, by long division in 32-bit
// digits: the divisor is normalised (its top bit set), and each quotient
// digit, estimated from the divisor's top digit, is at most two too large
// (Knuth's algorithm D with two digits).
constexpr std::uint64_t portable_narrow_quotient(PortableU128 num, std::uint64_t d, std::uint64_t& rem) noexcept {
  constexpr std::uint64_t kDigit = std::uint64_t{1} << 32;
  constexpr std::uint64_t kMask = kDigit - 1;
  const int s = std::countl_zero(d);
  d <<= s;
  const std::uint64_t u1 = s == 0 ? num.high() : (num.high() << s) | (num.low() >> (64 - s));
  const std::uint64_t u0 = num.low() << s;
  const std::uint64_t d1 = d >> 32, d0 = d & kMask;
  const std::uint64_t n1 = u0 >> 32, n0 = u0 & kMask;

  // One 32-bit digit of the quotient of (top x 2^32 + next) by d, top < d.
  const auto digit = [d, d1, d0](std::uint64_t top, std::uint64_t next) {
    std::uint64_t q = top / d1;
    std::uint64_t r = top - q * d1;
    while (q >= kDigit || q * d0 > ((r << 32) | next)) {
      --q;
      r += d1;
      if (r >= kDigit) break;
    }
    return q;
  };
  const std::uint64_t q1 = digit(u1, n1);
  const std::uint64_t mid = (u1 << 32) + n1 - q1 * d;  // the partial remainder, below d
  const std::uint64_t q0 = digit(mid, n0);
  rem = ((mid << 32) + n0 - q0 * d) >> s;
  return (q1 << 32) | q0;
}

#if defined(__SIZEOF_INT128__) && !defined(RECHNER_PORTABLE_U128)
#define RECHNER_U128_BUILT_IN 1
__extension__ using u128 = unsigned __int128;

constexpr u128 wide_product(std::uint64_t a, std::uint64_t b) noexcept { return u128{a} * b; }
constexpr std::uint64_t narrow_quotient(u128 num, std::uint64_t d, std::uint64_t& rem) noexcept {
  rem = static_cast<std::uint64_t>(num % d);
  return static_cast<std::uint64_t>(num / d);
}
#else
using u128 = PortableU128;

constexpr u128 wide_product(std::uint64_t a, std::uint64_t b) noexcept { return portable_wide_product(a, b); }
constexpr std::uint64_t narrow_quotient(u128 num, std::uint64_t d, std::uint64_t& rem) noexcept {
  return portable_narrow_quotient(num, d, rem);
}
#endif

}  // namespace calc
