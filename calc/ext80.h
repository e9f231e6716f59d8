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

#include <cstdint>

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
    __extension__ using u128 = unsigned __int128;
    std::uint64_t d = v.sig;
    while ((d >> 63) == 0) d <<= 1;  // a subnormal's significand, normalised
    return ExtDivisor{v, static_cast<std::uint64_t>(~u128{0} / d)};
  }
};
Ext80 ext_div(Ext80 a, const ExtDivisor& b, unsigned& flags) noexcept;

// The same division for the common case alone: a and b normal and nonzero
// (bit 63 of both significands set), their quotient normal; the operand
// conversion divides its integer by a power of ten this way. No conditions
// are reported. A test holds it to ext_div.
Ext80 ext_div_normal(Ext80 a, const ExtDivisor& b) noexcept;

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

}  // namespace calc
