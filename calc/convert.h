// The operand conversion: an operand text to an extended value.
//
// The digits are gathered into one integer, left to right, each step
// x = x * 10 + digit rounded in extended precision (exact up to nineteen
// significant digits; every later digit still counts). The separator's place
// and the exponent then scale that integer by powers of ten in at most three
// rounded steps: 10^(m mod 32), 10^(32 * ((m / 32) mod 16)), 10^(512 * (m / 512)),
// multiplying for a positive decimal exponent, dividing for a negative one.
//
//   "12,5" with ','   -> 12.5 exactly
//   "0,1" with ','    -> the extended value nearest 0.1
//   "1E4933"          -> kOutOfRange (beyond the extended range)
//   "1E-4999"         -> +0 (below the extended range)
//   "-,"              -> -0
#pragma once

#include <string_view>

#include "ext80.h"

namespace calc {

enum class ConvertStatus { kOk, kBadForm, kOutOfRange };

struct Converted {
  Ext80 value;  // finite when status is kOk
  ConvertStatus status;
};

// Pure: reads nothing but its arguments. Linear in the text's length.
Converted convert_operand(std::string_view text, char separator) noexcept;

// The conversion as a command uses it: with the process's decimal separator
// setting; a text that cannot be converted raises EConvertError quoting it.
Ext80 StrToFloat(std::string_view text);

}  // namespace calc
