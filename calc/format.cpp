#include "calc/format.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "calc/digits.h"
#include "calc/ext80.h"
#include "calc/pow10.h"
#include "calc/pow10_table.h"
#include "calc/separator.h"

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

}  // namespace

bool scale_to_integer_by_exact_power(double v, int k, std::uint64_t& n) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const int exp_field = static_cast<int>((bits >> 52) & 0x7FF);
  if (k < 0 || k > 27 || exp_field == 0 || exp_field == 0x7FF) return false;
  // |v| = m x 2^(exp_field - 1075) and 10^k = s x 2^(biased - bias - 63),
  // so the exact product is m x s x 2^e2, m x s in [2^115, 2^117).
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const Ext80 power = kPow10Small[k];
  const u128 product = wide_product(m, power.sig);
  int e2 = exp_field - 1075 + power.biased_exp() - Ext80::kBias - 63;
  // Extended: the top 64 bits, to nearest, ties to even.
  int drop = (product >> 116) != 0 ? 53 : 52;
  std::uint64_t sig = static_cast<std::uint64_t>(product >> drop);
  const std::uint64_t rest = static_cast<std::uint64_t>(product) & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  if (rest > half || (rest == half && (sig & 1) != 0)) {
    if (++sig == 0) {  // carried out of the top: 2^64
      sig = std::uint64_t{1} << 63;
      ++drop;
    }
  }
  e2 += drop;
  // The extended value sig x 2^e2 to an integer, to nearest, ties to even.
  const int shift = -e2;
  if (shift < 1 || shift > 63) return false;
  const std::uint64_t whole = sig >> shift;
  const std::uint64_t below = sig << (64 - shift);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  n = whole + ((below > kHalf || (below == kHalf && (whole & 1) != 0)) ? 1 : 0);
  return true;
}

namespace {

// First, eighteen digits: N = |v| x 10^(18 - E) rounded to an integer in
// extended precision, scaled in the same two steps as operand texts are.
std::uint64_t eighteen_digits(double magnitude, int& exponent) {
  // |k| <= 341 for every double, so the scaling takes at most two steps.
  const int k = 18 - exponent;
  assert(k >= -341 && k <= 341);
  std::uint64_t n;
  if (!scale_to_integer_by_exact_power(magnitude, k, n)) {
    unsigned flags = 0;
    n = ext_round_to_uint64(scale_pow10(ext_from_double(magnitude), k, flags));
  }
  if (n == kTenPow18) {  // |v| lay just below 10^E
    n = kTenPow17;
    ++exponent;
  }
  assert(n >= kTenPow17 && n < kTenPow18);
  return n;
}

// The fifteen digits of q < 10^15 as ASCII, with a '0' before them:
// out[0] = '0', out[1..15] the digits, two at a time from a table.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

void write_eight(std::uint32_t v, char* out) {
  const std::uint32_t high = v / 10'000;
  const std::uint32_t low = v % 10'000;
  std::memcpy(out, &kDigitPairs[2 * (high / 100)], 2);
  std::memcpy(out + 2, &kDigitPairs[2 * (high % 100)], 2);
  std::memcpy(out + 4, &kDigitPairs[2 * (low / 100)], 2);
  std::memcpy(out + 6, &kDigitPairs[2 * (low % 100)], 2);
}

void write_sixteen(std::uint64_t q, char* out) {
  write_eight(static_cast<std::uint32_t>(q / 100'000'000), out);
  write_eight(static_cast<std::uint32_t>(q % 100'000'000), out + 8);
}

// The number of digits up to the last nonzero one among the sixteen ASCII
// digits at p, the first of them '0' and at least one nonzero.
int significant_length(const char* p) {
  const std::uint64_t zeros = 0x3030303030303030;
  const std::uint64_t high = digits::load8(p + 8) ^ zeros;
  if (high != 0) return 8 + (63 - std::countl_zero(high)) / 8 + 1;
  const std::uint64_t low = digits::load8(p) ^ zeros;
  return (63 - std::countl_zero(low)) / 8 + 1;
}

// The fifteen digits of a nonzero finite value, rounded in both stages:
// the ASCII digits (trailing zeros included) in digits[1..15] after a '0',
// their count up to the last nonzero one, and E.
struct Digits15 {
  char digits[32];  // '0', d1..d15, then '0' to the end for whole-word copies
  int count;
  int exponent;
};

Digits15 fifteen_digits(std::uint64_t magnitude_bits) {
  Digits15 d;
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
  write_sixteen(q, d.digits);
  std::memset(d.digits + 16, '0', 16);
  d.count = significant_length(d.digits);  // counts the leading '0' too
  d.count -= 1;
  d.exponent = exponent;
  return d;
}

}  // namespace

DecimalForm decimal_form(double v) noexcept {
  DecimalForm form;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);
  if (magnitude_bits == 0) return form;  // both zeros: "0"
  form.is_negative = (bits >> 63) != 0;
  const Digits15 d = fifteen_digits(magnitude_bits);
  for (int i = 0; i < d.count; ++i) form.digits[i] = d.digits[i + 1];
  form.digit_count = d.count;
  form.exponent = d.exponent;
  return form;
}

std::string FormatResult(double v) {
  char out[kResultBufferSize];
  return std::string(out, format_result_into(v, out));
}

std::size_t format_result_into(double v, char* out) noexcept {
  const auto text = [out](std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = s[i];
    return s.size();
  };
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  if (((bits >> 52) & 0x7FF) == 0x7FF) return text((bits << 12) != 0 ? "NAN" : "INF");
  const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);
  if (magnitude_bits == 0) return text("0");  // both zeros
  const Digits15 d = fifteen_digits(magnitude_bits);
  const char* const digit = d.digits + 1;  // d1; the digits past the fifteenth read '0'
  const char separator = decimal_separator();
  // Built with whole 16-byte copies of the digits; the text is at most 22
  // bytes, the last copy ends at most 16 bytes past it.
  static_assert(kMaxResultLength + 16 <= kResultBufferSize);
  char* p = out;
  if ((bits >> 63) != 0) *p++ = '-';
  const int e = d.exponent;
  const int n = d.count;
  if (e > 15 || e < -3) {
    // Scientific: d1[,d2...dn]E[-]exp, the exponent without plus or padding.
    p[0] = digit[0];
    p[1] = separator;
    std::memcpy(p + 2, digit + 1, 16);
    p += n > 1 ? n + 1 : 1;
    *p++ = 'E';
    int shown = e - 1;
    if (shown < 0) {
      *p++ = '-';
      shown = -shown;
    }
    if (shown >= 100) {
      *p++ = static_cast<char>('0' + shown / 100);
      shown %= 100;
      std::memcpy(p, &kDigitPairs[static_cast<std::size_t>(2 * shown)], 2);
      p += 2;
    } else if (shown >= 10) {
      std::memcpy(p, &kDigitPairs[static_cast<std::size_t>(2 * shown)], 2);
      p += 2;
    } else {
      *p++ = static_cast<char>('0' + shown);
    }
  } else if (e >= 1) {
    // Fixed, at least one: the first E digits (zeros past the last
    // significant one), then the separator and the rest.
    std::memcpy(p, digit, 16);
    p += e;
    if (n > e) {
      *p = separator;
      std::memcpy(p + 1, digit + e, 16);
      p += 1 + n - e;
    }
  } else {
    // Fixed, below one: "0", the separator, -E zeros, the digits.
    p[0] = '0';
    p[1] = separator;
    std::memcpy(p + 2, "0000", 4);
    p += 2 - e;
    std::memcpy(p, digit, 16);
    p += n;
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace calc
