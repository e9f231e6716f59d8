#include "format.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <string_view>

#include "ext80.h"
#include "pow10.h"
#include "pow10_table.h"
#include "separator.h"

namespace calc {
namespace {

constexpr std::uint64_t kTenPow15 = 1'000'000'000'000'000;
constexpr std::uint64_t kTenPow17 = 100'000'000'000'000'000;
constexpr std::uint64_t kTenPow18 = 1'000'000'000'000'000'000;

// Returns E with 10^(E-1) <= a < 10^E, for the bit pattern of a positive
// finite double a.
int decimal_exponent(std::uint64_t bits) {
  // Positive doubles order like their bit patterns, so the thresholds are
  // compared as integers. 2^e2 <= a, and k0 = floor(e2 log10 2) gives
  // 10^k0 <= 2^e2, so floor(log10 a) is k0 or k0 + 1.
  // 78913 / 2^18 = 0.30102920...; floor(e2 * 78913 / 2^18) = floor(e2 log10 2)
  // for |e2| <= 1650.
  const int exp_field = static_cast<int>(bits >> 52);
  const int e2 = exp_field != 0 ? exp_field - 1023 : -1011 - std::countl_zero(bits);
  const int k0 = (e2 * 78913) >> 18;
  const int next = k0 + 1 - kDecimalThresholdMin;
  const int k = bits >= kDecimalThreshold[next] ? k0 + 1 : k0;
  return k + 1;
}

// First, eighteen digits: N = |v| x 10^(18 - E) rounded to an integer in
// extended precision, scaled in the same two steps as operand texts are.
std::uint64_t eighteen_digits(double magnitude, int& exponent) {
  // |k| <= 341 for every double, so the scaling takes at most two steps.
  const int k = 18 - exponent;
  assert(k >= -341 && k <= 341);
  unsigned flags = 0;
  const Ext80 x = scale_pow10(ext_from_double(magnitude), k, flags);
  std::uint64_t n = ext_round_to_uint64(x);
  if (n == kTenPow18) {  // |v| lay just below 10^E
    n = kTenPow17;
    ++exponent;
  }
  assert(n >= kTenPow17 && n < kTenPow18);
  return n;
}

}  // namespace

DecimalForm decimal_form(double v) noexcept {
  DecimalForm form;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);
  if (magnitude_bits == 0) return form;  // both zeros: "0"
  form.is_negative = (bits >> 63) != 0;
  int exponent = decimal_exponent(magnitude_bits);
  const std::uint64_t n = eighteen_digits(std::bit_cast<double>(magnitude_bits), exponent);

  // Then fifteen: the sixteenth digit alone decides, a five or more rounds
  // up, so a tie goes away from zero.
  std::uint64_t q = n / 1000;
  if (n % 1000 >= 500) ++q;
  if (q == kTenPow15) {  // 999...9 carried into a new digit
    q /= 10;
    ++exponent;
  }

  char digits[15];
  for (int i = 14; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + q % 10);
    q /= 10;
  }
  int count = 15;
  while (digits[count - 1] == '0') --count;
  for (int i = 0; i < count; ++i) form.digits[i] = digits[i];
  form.digit_count = count;
  form.exponent = exponent;
  return form;
}

std::string FormatResult(double v) {
  char out[kMaxResultLength];
  return std::string(out, format_result_into(v, out));
}

std::size_t format_result_into(double v, char (&out)[kMaxResultLength]) noexcept {
  const auto text = [&out](std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = s[i];
    return s.size();
  };
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  if (((bits >> 52) & 0x7FF) == 0x7FF) return text((bits << 12) != 0 ? "NAN" : "INF");
  const DecimalForm f = decimal_form(v);
  if (f.digit_count == 0) return text("0");
  const char separator = decimal_separator();
  char* p = out;
  if (f.is_negative) *p++ = '-';
  const int e = f.exponent;
  const int n = f.digit_count;
  const auto put_digits = [&p, &f](int from, int to) {
    for (int i = from; i < to; ++i) *p++ = f.digits[i];
  };
  if (e > 15 || e < -3) {
    // Scientific: d1[,d2...dn]E[-]exp, the exponent without plus or padding.
    *p++ = f.digits[0];
    if (n > 1) {
      *p++ = separator;
      put_digits(1, n);
    }
    *p++ = 'E';
    int shown = e - 1;
    if (shown < 0) {
      *p++ = '-';
      shown = -shown;
    }
    char buf[4];
    int len = 0;
    do {
      buf[len++] = static_cast<char>('0' + shown % 10);
      shown /= 10;
    } while (shown != 0);
    while (len > 0) *p++ = buf[--len];
  } else if (e >= 1) {
    // Fixed, at least one: the integer digits, filled with zeros, then the rest.
    put_digits(0, n < e ? n : e);
    for (int i = n; i < e; ++i) *p++ = '0';
    if (n > e) {
      *p++ = separator;
      put_digits(e, n);
    }
  } else {
    // Fixed, below one: "0", the separator, -E zeros, the digits.
    *p++ = '0';
    *p++ = separator;
    for (int i = 0; i < -e; ++i) *p++ = '0';
    put_digits(0, n);
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace calc
