// Exact arithmetic for checking the core: a small unsigned big integer and,
// built on it, the rounding of exact binary values to the extended format and
// to double, the extended operations, the power-of-ten tables, the operand
// value rules and the two rounding stages of the result text.
//
// Nothing here calls the code under test or the hardware's extended type: each
// result is the exact value rounded once, to nearest with ties to even, so a
// mismatch with the core points at the core (or, when the x87 agrees with the
// core, at this file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/ext80.h"
#include "calc/format.h"

namespace calc_test {

// Extended values only the checks need: the core's conversion and operations
// never hand an infinity or the largest value to anything.
inline constexpr calc::Ext80 kExtPosInf{calc::Ext80::kExpMask, calc::Ext80::kIntegerBit};
// The largest finite extended value, (2 - 2^-63) x 2^16383, about 1.19 x 10^4932.
inline constexpr calc::Ext80 kExtMax{calc::Ext80::kMaxBiasedExp, ~std::uint64_t{0}};

// An unsigned integer of any size, little-endian 32-bit limbs, no leading
// zero limbs (so zero is the empty vector).
class BigUint {
 public:
  BigUint() = default;
  explicit BigUint(std::uint64_t v);

  static BigUint pow10(int n);  // 10^n, n >= 0
  static BigUint from_decimal(std::string_view digits);

  bool is_zero() const { return limbs_.empty(); }
  int bit_length() const;
  bool bit(int i) const;
  // True when any of bits 0 .. n-1 is set.
  bool any_below(int n) const;
  // The low 64 bits.
  std::uint64_t low64() const;

  BigUint shl(int n) const;
  BigUint shr(int n) const;
  BigUint mul_small(std::uint32_t m) const;
  // Quotient by d, remainder into `rem`. Requires d != 0.
  BigUint div_u64(std::uint64_t d, std::uint64_t& rem) const;
  // Quotient by d, remainder into `rem`, by long division. Requires d != 0.
  BigUint div(const BigUint& d, BigUint& rem) const;
  std::string to_decimal() const;

  friend int compare(const BigUint& a, const BigUint& b);
  friend BigUint operator+(const BigUint& a, const BigUint& b);
  friend BigUint operator-(const BigUint& a, const BigUint& b);  // requires a >= b
  friend BigUint operator*(const BigUint& a, const BigUint& b);
  friend bool operator==(const BigUint& a, const BigUint& b) { return a.limbs_ == b.limbs_; }

 private:
  void trim();
  std::vector<std::uint32_t> limbs_;
};

// An exact binary value: (-1)^neg x mag x 2^exp2.
struct Exact {
  bool neg = false;
  BigUint mag;
  std::int64_t exp2 = 0;
};

Exact exact_of(calc::Ext80 x);  // requires a finite value
Exact exact_of(double d);       // requires a finite value

// The extended value nearest to digits x 10^n, computed directly from the
// exact rational value in one rounding (not by the operand value rules).
calc::Ext80 nearest_ext_of_decimal(std::string_view digits, int n, bool negative);

// The oracle's answer for an extended operation.
struct ExtResult {
  calc::Ext80 value;
  bool inexact = false;
  bool overflow = false;
};

// Rounds mag x 2^exp2 (plus less than one unit of 2^exp2 when `sticky`)
// to the extended format, to nearest with ties to even, with gradual underflow.
ExtResult round_to_ext(bool neg, const BigUint& mag, std::int64_t exp2, bool sticky = false);

ExtResult oracle_add(calc::Ext80 a, calc::Ext80 b);
ExtResult oracle_sub(calc::Ext80 a, calc::Ext80 b);
ExtResult oracle_mul(calc::Ext80 a, calc::Ext80 b);
ExtResult oracle_div(calc::Ext80 a, calc::Ext80 b);  // requires b != 0

// The exact value of a double in the extended format (always exact).
calc::Ext80 oracle_ext_from_double(double d);

// The extended value nearest to 10^n, ties to even. n >= 0.
calc::Ext80 oracle_pow10(int n);

struct DoubleResult {
  double value;  // +-infinity on overflow
  bool overflow = false;
  bool inexact = false;
};
// Rounds an extended value to the nearest double, ties to even, subnormals
// included; overflow for a magnitude of 2^1024 - 2^970 or more.
DoubleResult oracle_to_double(calc::Ext80 x);

// Rounds 0 <= x < 2^64 to an integer, ties to even.
std::uint64_t oracle_round_to_uint64(calc::Ext80 x);

// The integer E with 10^(E-1) <= |v| < 10^E. Requires v finite, nonzero.
int exact_decimal_exponent(double v);

// The operand value rules applied to an integer digit string (separator
// removed), a decimal exponent n and a sign.
struct OracleConverted {
  calc::Ext80 value;
  bool out_of_range = false;
};
OracleConverted oracle_convert(std::string_view digits, std::int64_t n, bool negative);

// The result text's decimal form: stage 1 (eighteen digits, computed with the
// oracle's extended operations and powers of ten) and stage 2 (fifteen digits
// by the sixteenth alone, ties away from zero), trailing zeros dropped.
struct OracleDecimal {
  bool negative = false;
  int exponent = 0;
  std::string digits;  // empty for zero
};
OracleDecimal oracle_decimal_form(double v);

// Stage 2 and the dropping of zeros, on the eighteen digits of N with
// exponent E. Shared by the exact oracle and the x87 emulation.
OracleDecimal round_eighteen_digits(bool negative, std::uint64_t n18, int exponent);

// Writes a decimal form in the general format (fixed for -3 <= E <= 15,
// scientific otherwise) with the given separator.
std::string write_general(const OracleDecimal& form, char separator);

// Hex dump of a double's bits, for failure messages: "0x3FB999999999999A".
std::string hex_of(double d);
std::string hex_of(calc::Ext80 x);

}  // namespace calc_test
