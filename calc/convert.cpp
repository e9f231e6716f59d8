#include "convert.h"

#include <cstdint>

#include "errors.h"
#include "float_unit.h"
#include "pow10_table.h"
#include "scan.h"
#include "separator.h"

namespace calc {
namespace {

// 10^19 - 1 < 2^64 = 18446744073709551616 < 10^20: nineteen digits always fit.
constexpr int kExactDigits = 19;

// At or below this decimal exponent the value is zero: 10^5120 has no place
// in the extended range, and no integer of the range survives the division.
constexpr std::int64_t kZeroExponent = -5120;

Ext80 digit_value(int d) { return ext_from_uint64(static_cast<std::uint64_t>(d)); }

}  // namespace

Converted convert_operand(std::string_view text, char separator) noexcept {
  const ScannedOperand scanned = scan_operand(text, separator);
  if (!scanned.accepted) return Converted{kExtPosZero, ConvertStatus::kBadForm};

  // First, the digits as one integer, left to right, x = x * 10 + digit with
  // each step rounded. Up to nineteen significant digits that is plain
  // integer arithmetic; from the twentieth on every step rounds.
  unsigned flags = 0;
  std::uint64_t small = 0;
  int significant = 0;
  Ext80 x = kExtPosZero;
  bool in_extended = false;
  const Ext80 ten = kPow10Small[1];
  for (std::size_t i = scanned.mantissa_begin; i < scanned.mantissa_end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') continue;  // the separator
    const int d = c - '0';
    if (!in_extended) {
      if (small == 0 && d == 0) continue;  // leading zeros are exact and free
      if (significant < kExactDigits) {
        small = small * 10 + static_cast<std::uint64_t>(d);
        ++significant;
        continue;
      }
      x = ext_from_uint64(small);
      in_extended = true;
    }
    x = ext_add(ext_mul(x, ten, flags), digit_value(d), flags);
    if (flags & kFlagOverflow) return Converted{kExtPosZero, ConvertStatus::kOutOfRange};
  }
  if (!in_extended) x = ext_from_uint64(small);

  // Then the separator's place and the exponent: n = exponent - fraction digits,
  // applied as up to three rounded steps by powers of ten.
  const std::int64_t n = static_cast<std::int64_t>(scanned.exponent) -
                         static_cast<std::int64_t>(scanned.fraction_digits);
  if (!x.is_zero() && n != 0) {
    if (n <= kZeroExponent) {
      x = kExtPosZero;
    } else {
      const auto m = static_cast<std::uint32_t>(n < 0 ? -n : n);
      const Ext80 steps[3] = {kPow10Small[m % 32], kPow10Mid[(m / 32) % 16], kPow10Large[m / 512]};
      const bool used[3] = {true, (m / 32) % 16 != 0, m / 512 != 0};
      for (int s = 0; s < 3; ++s) {
        if (!used[s]) continue;
        x = n > 0 ? ext_mul(x, steps[s], flags) : ext_div(x, steps[s], flags);
      }
      if (flags & kFlagOverflow) return Converted{kExtPosZero, ConvertStatus::kOutOfRange};
    }
  }

  if (scanned.negative) x = x.negated();  // a zero becomes -0
  return Converted{x, ConvertStatus::kOk};
}

Ext80 StrToFloat(std::string_view text) {
  const Converted c = convert_operand(text, decimal_separator());
  // The conversion keeps its conditions to itself.
  fp_clear_status();
  if (c.status != ConvertStatus::kOk) throw invalid_float_error(text);
  return c.value;
}

}  // namespace calc
