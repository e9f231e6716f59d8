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

// The longest text: "-", a digit, the separator, 14 digits, "E-", 3 digits.
inline constexpr std::size_t kMaxResultLength = 22;

// The text a command writes into the result field, at most kMaxResultLength
// bytes. Reads the decimal separator setting at each call. An infinity gives
// "INF" and a NaN "NAN", although no stored result is ever either: the
// format covers every double.
std::string FormatResult(double v);

// The same text written into `out`, without a string; returns its length.
std::size_t format_result_into(double v, char (&out)[kMaxResultLength]) noexcept;

}  // namespace calc
