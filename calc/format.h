// Result text: the general number format with 15 significant digits.
//
// Fixed notation for rounded magnitudes from 10^-4 up to below 10^15,
// scientific notation outside, decided after rounding to 15 digits. No
// grouping, no plus sign, no trailing zeros, the separator only when digits
// follow it. Rounding runs in two stages: first to 18 digits in extended
// precision, then to 15 digits by the sixteenth digit alone, ties away from zero.
//
//   0.5 -> "0,5"      50.0 -> "50"     -2.5 -> "-2,5"       1e15 -> "1E15"
//   1e-5 -> "1E-5"    1e-4 -> "0,0001" 2.5e-5 -> "2,5E-5"   -0.0 -> "0"
//   (with ',' as the separator)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace calc {

// The decimal form of a finite value: value = 0.d1d2...dn x 10^exponent.
struct DecimalForm {
  bool is_negative = false;
  int exponent = 0;        // E; 0 for zero
  char digits[15] = {};    // d1..dn, first and last nonzero
  int digit_count = 0;     // n, 0 for zero
};

DecimalForm decimal_form(double v) noexcept;

// The first rounding stage's shortcut: |v| x 10^k rounded to extended and
// then to an integer (ties to even both times), for 0 <= k <= 27, where
// 10^k is exact in extended and the two roundings can be done on one
// 128-bit product. False (n untouched) where it does not apply: another k,
// a subnormal, an integer of 2^63 or more. Where it applies, the result is
// that of ext_round_to_uint64(ext_mul(ext_from_double(|v|), 10^k)), which a
// test and the fuzzer hold it to.
bool scale_to_integer_by_exact_power(double v, int k, std::uint64_t& n) noexcept;

// The longest text: "-", a digit, the separator, 14 digits, "E-", 3 digits.
inline constexpr std::size_t kMaxResultLength = 22;

// The text a command writes into the result field, at most kMaxResultLength
// bytes. Reads the decimal separator setting at each call. An infinity gives
// "INF" and a NaN "NAN", although no stored result is ever either: the
// format covers every double.
std::string FormatResult(double v);

// Room format_result_into needs: the text is built with whole-word copies,
// and the bytes past its end are scratch.
inline constexpr std::size_t kResultBufferSize = 64;

// The same text written at `out`, which has kResultBufferSize bytes of
// room, without a string; returns its length.
std::size_t format_result_into(double v, char* out) noexcept;

}  // namespace calc
