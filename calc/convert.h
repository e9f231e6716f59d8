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
//   "1E4933"          -> EConvertError (beyond the extended range)
//   "1E-4999"         -> +0 (below the extended range)
//   "-,"              -> -0
#pragma once

#include <string_view>

#include "calc/ext80.h"

namespace calc {

// Reads the decimal separator setting at each call. A text that breaks the
// accepted form (scan.h) or whose value leaves the extended range raises
// EConvertError quoting the whole text. Linear in the text's length. Leaves
// no floating-point condition behind: the conversion keeps its own.
Ext80 StrToFloat(std::string_view text);

// The operand as a command stores it: the value, the failure (EConvertError,
// EOverflow) and the floating-point record of StoreDouble(StrToFloat(text)),
// to the bit. Texts as people type them whose scaling is at most one step by
// a power of ten below 10^32 go straight to the double, without the extended
// value in between; every other text takes those two steps.
double StoreOperand(std::string_view text);

}  // namespace calc
