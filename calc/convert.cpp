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

// x = x * 10 + digit over [p, end), eight digits at a time; the caller
// guarantees that the result stays below 10^19.
std::uint64_t accumulate_digits(std::uint64_t x, const char* p, const char* end) {
  for (; end - p >= 8; p += 8) x = x * 100'000'000 + digits::value8(digits::load8(p));
  for (; p != end; ++p) x = x * 10 + static_cast<std::uint64_t>(*p - '0');
  return x;
}

// The texts people type, in one pass: a sign, at most nineteen digits with
// or without the separator, an exponent of at most three digits, nothing
// else (no blanks). Everything else (and a text this path declines) takes
// the general path; for the texts it takes, both form the same integer and
// scale it by the same steps, so the value is the same to the bit.
bool convert_plain(std::string_view text, char separator, Converted& out) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  const char* const integer_begin = p;
  const char* const integer_end = digits::skip_digits(p, end);
  const char* fraction_begin = integer_end;
  const char* fraction_end = integer_end;
  if (integer_end != end && *integer_end == separator) {
    fraction_begin = integer_end + 1;
    fraction_end = digits::skip_digits(fraction_begin, end);
  }
  const std::size_t fraction_digits = static_cast<std::size_t>(fraction_end - fraction_begin);
  const std::size_t all_digits = static_cast<std::size_t>(integer_end - integer_begin) + fraction_digits;
  if (all_digits == 0 || all_digits > kExactDigits) return false;

  p = fraction_end;
  std::int32_t exponent = 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    const char* const exponent_begin = p;
    for (; p != end && digits::is_digit(*p); ++p) {
      if (p - exponent_begin == 3) return false;
      exponent = exponent * 10 + (*p - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (p != end) return false;

  const std::uint64_t integer =
      accumulate_digits(accumulate_digits(0, integer_begin, integer_end), fraction_begin, fraction_end);
  Ext80 x = ext_from_uint64(integer);
  const std::int32_t n = exponent - static_cast<std::int32_t>(fraction_digits);
  if (integer != 0 && n != 0) {
    unsigned flags = 0;
    // |n| <= 1018: within the range, 10^999 x (10^19 - 1) included.
    x = scale_pow10(x, n, flags);
  }
  if (negative) x = x.negated();  // a zero becomes -0
  out = Converted{x, ConvertStatus::kOk};
  return true;
}

}  // namespace

Converted convert_operand(std::string_view text, char separator) noexcept {
  Converted plain;
  if (convert_plain(text, separator, plain)) return plain;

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

Ext80 StrToFloat(std::string_view text) {
  const Converted c = convert_operand(text, decimal_separator());
  // The conversion keeps its conditions to itself.
  fp_clear_status();
  if (c.status != ConvertStatus::kOk) throw invalid_float_error(text);
  return c.value;
}

}  // namespace calc
