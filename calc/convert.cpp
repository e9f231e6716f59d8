#include "convert.h"

#include <cstdint>

#include "digits.h"
#include "errors.h"
#include "float_unit.h"
#include "pow10.h"
#include "pow10_table.h"
#include "scan.h"
#include "separator.h"

namespace calc {
namespace {

enum class ConvertStatus { kOk, kBadForm, kOutOfRange };

struct Converted {
  Ext80 value;  // finite when status is kOk
  ConvertStatus status;
};

// 10^19 - 1 < 2^64 = 18446744073709551616 < 10^20: nineteen digits always fit.
constexpr int kExactDigits = 19;

// At or below this decimal exponent the value is zero: 10^5120 has no place
// in the extended range, and no integer of the range survives the division.
constexpr std::int64_t kZeroExponent = -5120;

// Gathers digits into the integer x = x * 10 + digit, fed in pieces so the
// separator between integer and fraction digits is simply left out.
struct DigitAccumulator {
  std::uint64_t small = 0;  // exact while significant <= 19
  int significant = 0;
  Ext80 x = kExtPosZero;    // in use from the twentieth significant digit on
  unsigned flags = 0;
  bool overflow = false;

  void feed(const char* p, const char* end) {
    if (significant == 0) {
      while (p != end && *p == '0') ++p;  // leading zeros are exact and free
    }
    while (end - p >= 8 && significant <= kExactDigits - 8) {
      small = small * 100'000'000 + digits::value8(digits::load8(p));
      significant += 8;
      p += 8;
    }
    for (; p != end && significant < kExactDigits; ++p) {
      small = small * 10 + static_cast<std::uint64_t>(*p - '0');
      ++significant;
    }
    if (p == end || overflow) return;
    if (significant == kExactDigits) {
      x = ext_from_uint64(small);
      ++significant;  // from now on x holds the value
    }
    const Ext80 ten = kPow10Small[1];
    for (; p != end; ++p) {
      x = ext_add(ext_mul(x, ten, flags), ext_from_uint64(static_cast<std::uint64_t>(*p - '0')), flags);
      if (flags & kFlagOverflow) {
        overflow = true;
        return;
      }
    }
  }

  Ext80 value() const { return significant > kExactDigits ? x : ext_from_uint64(small); }
};

// The conversion itself, with the separator given and the outcome as a
// status; StrToFloat below turns a failing status into the failure.
Converted convert_operand(std::string_view text, char separator) noexcept {
  const ScannedOperand scanned = scan_operand(text, separator);
  if (!scanned.accepted) return Converted{kExtPosZero, ConvertStatus::kBadForm};

  // First, the digits as one integer, left to right, x = x * 10 + digit with
  // each step rounded. Up to nineteen significant digits that is plain
  // integer arithmetic; from the twentieth on every step rounds. The
  // separator is skipped: the integer is formed before its place counts.
  DigitAccumulator acc;
  acc.feed(text.data() + scanned.mantissa_begin, text.data() + scanned.integer_end);
  if (scanned.integer_end != scanned.mantissa_end) {
    acc.feed(text.data() + scanned.integer_end + 1, text.data() + scanned.mantissa_end);
  }
  if (acc.overflow) return Converted{kExtPosZero, ConvertStatus::kOutOfRange};
  unsigned flags = 0;
  Ext80 x = acc.value();

  // Then the separator's place and the exponent: n = exponent - fraction digits,
  // applied as up to three rounded steps by powers of ten.
  const std::int64_t n = static_cast<std::int64_t>(scanned.exponent) -
                         static_cast<std::int64_t>(scanned.fraction_digits);
  if (!x.is_zero() && n != 0) {
    if (n <= kZeroExponent) {
      x = kExtPosZero;
    } else {
      x = scale_pow10(x, static_cast<std::int32_t>(n), flags);
      if (flags & kFlagOverflow) return Converted{kExtPosZero, ConvertStatus::kOutOfRange};
    }
  }

  if (scanned.negative) x = x.negated();  // a zero becomes -0
  return Converted{x, ConvertStatus::kOk};
}

}  // namespace

Ext80 StrToFloat(std::string_view text) {
  const Converted c = convert_operand(text, decimal_separator());
  // The conversion keeps its conditions to itself.
  fp_clear_status();
  if (c.status != ConvertStatus::kOk) throw invalid_float_error(text);
  return c.value;
}

}  // namespace calc
