// The first stage of reading an operand text: its form, without arithmetic.
//
// The accepted form, element by element with nothing between them:
//   blanks (0x20 only), one optional sign, integer digits, an optional
//   fraction (the separator and digits), an optional exponent (E or e, an
//   optional sign, then any number of digits), blanks, end of text.
// No element needs digits of its own: the integer digits and the fraction
// together must hold a digit or the separator, and an exponent letter
// without digits, with or without its sign, stands for the exponent zero.
// The exponent's value must be at most 4999; leading zeros do not count.
//
//   "  -12,5e3 " with ','  -> accepted: negative, digits "12,5", exponent +3
//   ","                    -> accepted: no digits, the value zero
//   "5E+"                  -> accepted: exponent 0
//   "12,5$xyz"             -> rejected, stop at 4 (the '$')
//   "1.000" with ','       -> rejected, stop at 1
//   "E5"                   -> rejected, stop at 0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace calc {

struct ScannedOperand {
  bool accepted = false;
  // Where the accepted form stops: the text's length when accepted, else the
  // position of the first byte that breaks the form (the length when the text
  // ends too early, as "", "-" or "   " do).
  std::size_t stop = 0;
  bool negative = false;
  // Elements 3 and 4: the integer digits, the separator and the fraction
  // digits, as the byte range [mantissa_begin, mantissa_end) of the text.
  std::size_t mantissa_begin = 0;
  std::size_t mantissa_end = 0;
  // End of the integer digits: the separator's position when there is one,
  // otherwise mantissa_end.
  std::size_t integer_end = 0;
  // Number of digits after the separator.
  std::size_t fraction_digits = 0;
  // The exponent's signed value; |exponent| <= 4999 when accepted.
  std::int32_t exponent = 0;
};

ScannedOperand scan_operand(std::string_view text, char separator) noexcept;

}  // namespace calc
