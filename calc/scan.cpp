#include "calc/scan.h"

#include "calc/digits.h"

namespace calc {
namespace {

using digits::is_digit;

// The exponent's value; anything above this is refused.
constexpr std::int32_t kMaxExponent = 4999;

}  // namespace

ScannedOperand scan_operand(std::string_view text, char separator) noexcept {
  ScannedOperand r;
  const std::size_t n = text.size();
  std::size_t i = 0;
  const auto reject = [&r](std::size_t at) {
    r.accepted = false;
    r.stop = at;
    return r;
  };

  // Leading blanks: the blank itself only, no other white space.
  while (i < n && text[i] == ' ') ++i;

  if (i < n && (text[i] == '+' || text[i] == '-')) {
    r.negative = text[i] == '-';
    ++i;
  }

  // Integer digits, then an optional separator with fraction digits.
  r.mantissa_begin = i;
  const char* const base = text.data();
  i = static_cast<std::size_t>(digits::skip_digits(base + i, base + n) - base);
  bool has_digit_or_separator = i != r.mantissa_begin;
  r.integer_end = i;
  if (i < n && text[i] == separator) {
    ++i;
    has_digit_or_separator = true;
    const std::size_t fraction_begin = i;
    i = static_cast<std::size_t>(digits::skip_digits(base + i, base + n) - base);
    r.fraction_digits = i - fraction_begin;
  }
  r.mantissa_end = i;
  if (!has_digit_or_separator) return reject(i);

  // Exponent: the letter, an optional sign, any number of digits (none means
  // zero). Leading zeros do not count; the value saturates past the limit.
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    const std::size_t digits_begin = i;
    std::int32_t value = 0;
    while (i < n && is_digit(text[i])) {
      if (value <= kMaxExponent) value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (value > kMaxExponent) return reject(digits_begin);
    r.exponent = exponent_negative ? -value : value;
  }

  while (i < n && text[i] == ' ') ++i;
  if (i != n) return reject(i);
  r.accepted = true;
  r.stop = n;
  return r;
}

}  // namespace calc
