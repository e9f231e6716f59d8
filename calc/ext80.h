// The 80-bit extended floating-point format, computed in software.
//
// A value is a sign bit, a 15-bit biased exponent and a 64-bit significand
// with an explicit integer bit. Every operation here computes the exact
// result and rounds it once to a 64-bit significand, to nearest with ties to
// even, with gradual underflow into the subnormal range. Only integer
// arithmetic is used, so the results are the same bits on every CPU.
//
//   ext_mul(ext_from_uint64(125), ext_from_uint64(8))      -> 1000 exactly
//   ext_div(ext_from_uint64(1), ext_from_uint64(3))        -> 0xAAAA...AAAB x 2^-65
//   ext_to_double(ext_from_double(0.1), flags)             -> 0.1, no flag
#pragma once

#include <bit>
#include <cstdint>

#include "calc/u128.h"

namespace calc {

struct Ext80 {
  std::uint16_t sign_exp = 0;  // bit 15: sign; bits 0-14: biased exponent
  std::uint64_t sig = 0;       // bit 63 is the explicit integer bit

  static constexpr std::uint16_t kSignMask = 0x8000;
  static constexpr std::uint16_t kExpMask = 0x7FFF;
  static constexpr int kBias = 16383;
  static constexpr int kMaxBiasedExp = 0x7FFE;  // of a finite value
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

  constexpr bool sign() const { return (sign_exp & kSignMask) != 0; }
  constexpr int biased_exp() const { return sign_exp & kExpMask; }
  constexpr bool is_zero() const { return biased_exp() == 0 && sig == 0; }
  constexpr bool is_subnormal() const { return biased_exp() == 0 && sig != 0; }
  constexpr bool is_inf() const { return biased_exp() == kExpMask && sig == kIntegerBit; }
  constexpr bool is_nan() const { return biased_exp() == kExpMask && sig != kIntegerBit; }
  constexpr bool is_finite() const { return biased_exp() != kExpMask; }
  constexpr Ext80 negated() const { return Ext80{static_cast<std::uint16_t>(sign_exp ^ kSignMask), sig}; }
  constexpr Ext80 abs() const { return Ext80{static_cast<std::uint16_t>(sign_exp & kExpMask), sig}; }

  friend constexpr bool operator==(const Ext80&, const Ext80&) = default;
};

inline constexpr Ext80 kExtPosZero{0, 0};
inline constexpr Ext80 kExtNegZero{Ext80::kSignMask, 0};
// The NaN an invalid operation delivers when it has no NaN operand to pass
// on: the x87's default NaN (its "real indefinite"), 0xFFFF:C000000000000000,
// that is sign set, exponent all ones, and of the significand only the
// integer bit and the quiet bit. 0 / 0 gives it here, as on the unit; no
// command reaches it, since the division command refuses a zero divisor.
inline constexpr Ext80 kExtDefaultNaN{0xFFFF, 0xC000000000000000};

// Conditions an operation met. They are reported, never acted on, here.
enum FloatFlag : unsigned {
  kFlagInexact = 1u << 0,
  kFlagUnderflow = 1u << 1,  // tiny and inexact
  kFlagOverflow = 1u << 2,   // rounded result beyond the finite range
  kFlagInvalid = 1u << 3,
  kFlagDivByZero = 1u << 4,
};

// Each operation ORs the conditions it met into `flags`. An overflowing
// result is an infinity of the right sign; the callers treat the flag, not
// the value, as the failure.
Ext80 ext_add(Ext80 a, Ext80 b, unsigned& flags) noexcept;
Ext80 ext_sub(Ext80 a, Ext80 b, unsigned& flags) noexcept;
Ext80 ext_mul(Ext80 a, Ext80 b, unsigned& flags) noexcept;
Ext80 ext_div(Ext80 a, Ext80 b, unsigned& flags) noexcept;

// A nonzero finite divisor prepared for repeated use: with its reciprocal a
// division takes two multiplications in place of a hardware division
// (division by an invariant integer), with the same exact result.
struct ExtDivisor {
  Ext80 value;
  std::uint64_t reciprocal;  // floor((2^128 - 1) / d) - 2^64, d the normalised significand

  static constexpr ExtDivisor of(Ext80 v) {
    std::uint64_t d = v.sig;
    while ((d >> 63) == 0) d <<= 1;  // a subnormal's significand, normalised
    // (2^128 - 1) - 2^64 d = (2^64 - 1 - d) 2^64 + 2^64 - 1: a numerator
    // below d x 2^64, whose quotient is the reciprocal itself.
    std::uint64_t rem = 0;
    return ExtDivisor{v, narrow_quotient(u128{~d} << 64 | ~std::uint64_t{0}, d, rem)};
  }
};
Ext80 ext_div(Ext80 a, const ExtDivisor& b, unsigned& flags) noexcept;

// num / d for a normalised d and a quotient that fits 64 bits (num < d x
// 2^64), with the remainder, by the divisor's reciprocal v = floor((2^128 -
// 1) / d) - 2^64: one estimate by multiplication and at most two
// corrections, after Moeller and Granlund, "Improved division by invariant
// integers" (2011).
inline std::uint64_t divide_by_reciprocal(u128 num, std::uint64_t d, std::uint64_t v, std::uint64_t& rem) noexcept {
  const std::uint64_t u1 = static_cast<std::uint64_t>(num >> 64);
  const std::uint64_t u0 = static_cast<std::uint64_t>(num);
  // q = v u1 + (u1 + 1) 2^64 + u0, word by word.
  const u128 product = wide_product(v, u1);
  const std::uint64_t q0 = static_cast<std::uint64_t>(product) + u0;
  std::uint64_t q1 = static_cast<std::uint64_t>(product >> 64) + u1 + 1 + (q0 < u0 ? 1 : 0);
  std::uint64_t r = u0 - q1 * d;
  // The first correction is made by a mask, not a branch: on operands as
  // they come it goes either way unforeseeably, and a mispredicted branch
  // costs more than the few instructions. The second is rare.
  const std::uint64_t over = std::uint64_t{0} - static_cast<std::uint64_t>(r > q0);
  q1 += over;
  r += over & d;
  if (r >= d) [[unlikely]] {
    ++q1;
    r -= d;
  }
  rem = r;
  return q1;
}

// The significand of a x b for normalised significands a and b.sig: the
// product's top 64 bits, rounded to nearest with ties to even. Adds to
// `exp` the one the product gains when it reaches 2^127 and the one a
// rounding carry gains; the caller supplies the sum of the two exponents.
inline std::uint64_t multiply_significands(std::uint64_t a, Ext80 b, int& exp) noexcept {
  // Two significands in [2^63, 2^64) multiply to [2^126, 2^128).
  u128 product = wide_product(a, b.sig);
  if ((product >> 127) != 0) {
    ++exp;
  } else {
    product <<= 1;
  }
  std::uint64_t sig = static_cast<std::uint64_t>(product >> 64);
  const std::uint64_t below = static_cast<std::uint64_t>(product);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  if (below > kHalf || (below == kHalf && (sig & 1) != 0)) {
    if (++sig == 0) {
      sig = Ext80::kIntegerBit;
      ++exp;
    }
  }
  return sig;
}

// The quotient of normalised significands, truncated to its 64 bits (the
// leading one at bit 63), and the one its rounding to nearest, ties to
// even, adds. Subtracts from `exp` the one the quotient loses when a is
// below the divisor.
struct TruncatedQuotient {
  std::uint64_t q;
  std::uint64_t up;  // 0 or 1
};
inline TruncatedQuotient truncated_quotient(std::uint64_t a, const ExtDivisor& b, int& exp) noexcept {
  const std::uint64_t d = b.value.sig;
  // The numerator a x 2^63, or a x 2^64 when a is below d, as its two
  // words: chosen, not shifted as one 128-bit value, so that it stays in
  // two registers.
  const bool below = a < d;
  const std::uint64_t high = below ? a : a >> 1;
  const std::uint64_t low = below ? 0 : a << 63;
  exp -= below ? 1 : 0;
  std::uint64_t rem;
  const std::uint64_t q = divide_by_reciprocal(u128{high} << 64 | low, d, b.reciprocal, rem);
  // The remainder against half the divisor rounds: above, up; at it, to
  // even (a zero remainder is below: its rest is the whole divisor). Found
  // without a branch, for the reason given in divide_by_reciprocal.
  const std::uint64_t rest = d - rem;  // rem > rest <=> 2 rem > divisor
  return {q, static_cast<std::uint64_t>(rem > rest) | (static_cast<std::uint64_t>(rem == rest) & q & 1)};
}

// The significand of a / b for normalised significands a and b.value.sig:
// 64 quotient bits with the leading one at bit 63, rounded to nearest with
// ties to even. Subtracts from `exp` the one the quotient loses when a is
// below the divisor, and adds the one a rounding carry gains; the caller
// supplies the difference of the two exponents.
inline std::uint64_t divide_significands(std::uint64_t a, const ExtDivisor& b, int& exp) noexcept {
  const TruncatedQuotient t = truncated_quotient(a, b, exp);
  std::uint64_t q = t.q + t.up;
  if (q == 0) [[unlikely]] {
    q = Ext80::kIntegerBit;
    ++exp;
  }
  return q;
}

// The same division for the common case alone: a and b normal and nonzero
// (bit 63 of both significands set), their quotient normal; the operand
// conversion divides its integer by a power of ten this way. No conditions
// are reported. A test holds it to ext_div. Inline, so that the conversion
// keeps the quotient in registers on its way to the double.
inline Ext80 ext_div_normal(Ext80 a, const ExtDivisor& b) noexcept {
  int biased = a.biased_exp() - b.value.biased_exp() + Ext80::kBias;
  const std::uint64_t q = divide_significands(a.sig, b, biased);
  const std::uint16_t sign = (a.sign_exp ^ b.value.sign_exp) & Ext80::kSignMask;
  return Ext80{static_cast<std::uint16_t>(sign | biased), q};
}

// Exact conversions into the format.
Ext80 ext_from_uint64(std::uint64_t v) noexcept;
Ext80 ext_from_double(double d) noexcept;

// Rounds a finite value to an integer, to nearest with ties to even.
// Requires 0 <= x < 2^64.
std::uint64_t ext_round_to_uint64(Ext80 x) noexcept;

// -1, 0 or 1 as |a| is below, equal to or above |b|. Requires finite values.
int ext_compare_magnitude(Ext80 a, Ext80 b) noexcept;

// Rounds a value to the nearest double, ties to even, with subnormals, and
// ORs the conditions it met into `flags` like the operations above. A
// magnitude of 2^1024 - 2^970 or more does not fit: kFlagOverflow is set and
// the result is an infinity of the value's sign. The double store of a
// command (StoreDouble) is this rounding plus the fault on overflow.
double ext_to_double(Ext80 x, unsigned& flags) noexcept;

// The same rounding by its general steps alone, without the short path that
// ext_to_double takes for values in the normal double range; a test and the
// fuzzer hold the two to the same bits and conditions.
double ext_to_double_general(Ext80 x, unsigned& flags) noexcept;

// ext_to_double's short path, for a value whose double is normal and whose
// rounding cannot carry out of the double range (2^-1022 <= |x| < 2^1023,
// the integer bit set): the significand's top 53 bits rounded on the 11
// below. Neither the subnormal nor the overflow steps are needed there.
// Given by its parts: the sign, the unbiased exponent (the value is sig x
// 2^(exp - 63)) and the 64-bit significand.
inline double double_from_significand(bool negative, int exp, std::uint64_t sig, unsigned& flags) noexcept {
  constexpr std::uint64_t kRestMask = (std::uint64_t{1} << 11) - 1;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 10;
  const std::uint64_t rest = sig & kRestMask;
  std::uint64_t kept = sig >> 11;  // 53 bits, the integer bit at bit 52
  // Without branches: which way a value rounds is as good as random.
  flags |= static_cast<unsigned>(rest != 0) * kFlagInexact;
  kept += static_cast<std::uint64_t>(rest > kHalf) | (static_cast<std::uint64_t>(rest == kHalf) & kept & 1);
  // A carry to bit 53 is the next binade: adding kept with its integer bit
  // to the exponent field does exactly that.
  const std::uint64_t bits = (negative ? std::uint64_t{1} << 63 : 0) +
                             (static_cast<std::uint64_t>(exp + 1022) << 52) + kept;
  return std::bit_cast<double>(bits);
}

// The two roundings of a quotient on its way to a double at once: the
// double nearest a / b rounded to 64 bits, where a / b (a and b.value.sig
// normalised significands, `exp` the difference of their exponents) lies
// in the range of double_from_significand. The same bits and conditions as
// double_from_significand of divide_significands, a test holds them to it;
// but the 64-bit rounding's increment is not added before the 53-bit one is
// decided. It is added to the 11 bits below the double's, where it carries
// into the double's rounding as it would into the significand (a carry out
// of all 64 bits, too, lands in the exponent field).
inline double double_from_quotient(bool negative, std::uint64_t a, const ExtDivisor& b, int exp,
                                   unsigned& flags) noexcept {
  const auto [q, up] = truncated_quotient(a, b, exp);
  const std::uint64_t below_double = (q & 0x7FF) + up;  // 0 to 0x800
  const std::uint64_t kept_first = q >> 11;
  flags |= static_cast<unsigned>((below_double & 0x7FF) != 0) * kFlagInexact;
  // Above half, or at half with kept_first odd, or the full 0x800: one up.
  const std::uint64_t kept = kept_first + ((below_double + 0x3FF + (kept_first & 1)) >> 11);
  const std::uint64_t bits = (negative ? std::uint64_t{1} << 63 : 0) +
                             (static_cast<std::uint64_t>(exp + 1022) << 52) + kept;
  return std::bit_cast<double>(bits);
}

// The same for an extended value.
inline double ext_to_double_normal(Ext80 x, unsigned& flags) noexcept {
  return double_from_significand(x.sign(), x.biased_exp() - Ext80::kBias, x.sig, flags);
}

}  // namespace calc
