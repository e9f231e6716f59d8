#include "calc/convert.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "calc/arith.h"
#include "calc/digits.h"
#include "calc/errors.h"
#include "calc/float_unit.h"
#include "calc/pow10.h"
#include "calc/pow10_table.h"
#include "calc/scan.h"
#include "calc/separator.h"
#include "calc/store_double.h"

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

constexpr std::uint64_t kPow10Int[8] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000};

// Reads the run of digits at p into x = x * 10 + digit, a word of eight
// bytes at a time: each word's leading digits are counted and added at
// once. Near the end of the text (which begins at `begin`) the word is the
// text's last eight bytes, shifted so that those before p drop out and
// zeros (no digit) follow; a text shorter than a word goes byte by byte.
// The count it returns may pass nineteen; x has then wrapped, and the
// caller declines. Inlined, so that x and p stay in registers.
[[gnu::always_inline]] inline std::size_t read_digits(const char* begin, const char*& p, const char* end,
                                                      std::uint64_t& x) noexcept {
  const char* const start = p;
  if (end - begin < 8) {
    for (; p != end; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (digit > 9) break;
      x = x * 10 + digit;
    }
    return static_cast<std::size_t>(p - start);
  }
  for (;;) {
    const auto left = end - p;
    if (left == 0) break;
    const std::uint64_t word = left >= 8 ? digits::load8(p) : digits::load8(end - 8) >> (8 * (8 - left));
    const int n = digits::leading_digits(word);
    if (n == 8) {
      x = x * 100'000'000 + digits::value8(word);
      p += 8;
      continue;
    }
    if (n != 0) {
      x = x * kPow10Int[n] + digits::value_of_leading(word, n);
      p += n;
    }
    break;
  }
  return static_cast<std::size_t>(p - start);
}

// Writes the result in whole words. Stored field by field (a 2-byte sign
// and exponent), the value stalls the caller, which reads its first word
// back whole: the processor cannot forward a narrow store to a wider load,
// and the wait costs more than the rest of the short path.
//
// The sign and exponent go out as one word reaching to the significand,
// zero-extended over the padding between: 8 bytes where 64-bit words are
// 8-aligned (x86-64, ARM, RISC-V), 4 on i386, where they are 4-aligned and
// Ext80 is 12 bytes. That puts the field at the front only on a little-endian
// machine; a big-endian one takes the plain store.
void store_whole(Converted& out, std::uint16_t sign_exp, std::uint64_t sig) noexcept {
  constexpr std::size_t kHead = offsetof(Ext80, sig);
  if constexpr (std::endian::native == std::endian::little && offsetof(Ext80, sign_exp) == 0 &&
                (kHead == 8 || kHead == 4) && sizeof(Ext80) == kHead + sizeof sig) {
    using Head = std::conditional_t<kHead == 8, std::uint64_t, std::uint32_t>;
    const Head head = sign_exp;
    unsigned char bytes[sizeof(Ext80)];
    std::memcpy(bytes, &head, sizeof head);
    std::memcpy(bytes + kHead, &sig, sizeof sig);
    std::memcpy(static_cast<void*>(&out.value), bytes, sizeof bytes);
  } else {
    out.value = Ext80{sign_exp, sig};
  }
  out.status = ConvertStatus::kOk;
}

// A text of the short form below, read: its digits as one integer and the
// power of ten that scales it, n = exponent - fraction digits.
struct PlainText {
  std::uint64_t integer;
  std::int32_t n;
  bool negative;
};

// The texts people type, in one pass: a sign, at most nineteen digits with
// or without the separator, an exponent of at most three digits, nothing
// else (no blanks). Everything else (and a text this path declines) takes
// the general path; for the texts it takes, both form the same integer and
// scale it by the same steps, so the value is the same to the bit.
[[gnu::always_inline]] inline bool read_plain(std::string_view text, char separator, PlainText& out) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t integer = 0;
  std::size_t all_digits = read_digits(text.data(), p, end, integer);
  std::size_t fraction_digits = 0;
  if (p != end && *p == separator) {
    ++p;
    fraction_digits = read_digits(text.data(), p, end, integer);
    all_digits += fraction_digits;
  }
  if (all_digits > kExactDigits) return false;
  if (all_digits == 0) return false;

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
  out = PlainText{integer, exponent - static_cast<std::int32_t>(fraction_digits), negative};
  return true;
}

// The magnitude of a text read by read_plain: the steps scale_pow10 takes,
// with its one step for |n| < 32 done here without the call (a division of
// two normal values, the quotient far inside the range). |n| <= 1018 stays
// within the range, 10^999 x (10^19 - 1) included.
[[gnu::always_inline]] inline Ext80 plain_magnitude(const PlainText& t) noexcept {
  Ext80 x = ext_from_uint64(t.integer);
  if (t.integer == 0 || t.n == 0) return x;
  unsigned flags = 0;
  if (t.n > 0 && t.n < 32) return ext_mul(x, kPow10Small[t.n], flags);
  if (t.n < 0 && t.n > -32) return ext_div_normal(x, kPow10SmallDivisors[-t.n]);
  return scale_pow10(x, t.n, flags);
}

bool convert_plain(std::string_view text, char separator, Converted& out) noexcept {
  PlainText t;
  if (!read_plain(text, separator, t)) return false;
  const Ext80 x = plain_magnitude(t);
  const std::uint16_t sign_exp = t.negative ? static_cast<std::uint16_t>(x.sign_exp ^ Ext80::kSignMask) : x.sign_exp;
  store_whole(out, sign_exp, x.sig);  // a zero becomes -0
  return true;
}

// One rounded step of a scaling on the bare significand and exponent (the
// value sig x 2^(exp - 63)): the product by a power of ten, or the quotient.
[[gnu::always_inline]] inline void multiply_step(std::uint64_t& sig, int& exp, const Ext80& power) noexcept {
  exp += power.biased_exp() - Ext80::kBias;
  sig = multiply_significands(sig, power, exp);
}
[[gnu::always_inline]] inline void divide_step(std::uint64_t& sig, int& exp, const ExtDivisor& power) noexcept {
  exp -= power.value.biased_exp() - Ext80::kBias;
  sig = divide_significands(sig, power, exp);
}

// The double store of a text read by read_plain, where it is the short
// rounding alone, done on the bare significand and exponent: the same
// roundings as plain_magnitude or scale_pow10 and ext_to_double_normal, the
// extended significand (the integer exact, then each product or quotient by
// a power of ten rounded to 64 bits, ties to even), then its top 53 bits
// rounded on the 11 below. No extended value is formed on the way, so the
// path stays in registers.

// The integer as a normalised significand: the value sig x 2^(exp - 63).
struct Significand {
  std::uint64_t sig;
  int exp;
};
[[gnu::always_inline]] inline Significand normalised(std::uint64_t integer) noexcept {
  const int lead = std::countl_zero(integer);
  return Significand{integer << lead, 63 - lead};
}

// For a scaling of one step below 10^32 (|n| < 32): the values, from 10^-31
// up to below 10^51, lie in the double's normal range, with no subnormal
// and no overflow to mind.
[[gnu::always_inline]] inline double store_near(const PlainText& t, unsigned& flags) noexcept {
  if (t.integer == 0) return t.negative ? -0.0 : 0.0;
  auto [sig, exp] = normalised(t.integer);
  if (t.n < 0) {
    const ExtDivisor& power = kPow10SmallDivisors[-t.n];
    return double_from_quotient(t.negative, sig, power, exp - (power.value.biased_exp() - Ext80::kBias), flags);
  }
  if (t.n > 0) multiply_step(sig, exp, kPow10Small[t.n]);
  return double_from_significand(t.negative, exp, sig, flags);
}

// For a scaling of 32 <= |n| < 512, in scale_pow10's two steps (by
// 10^(|n| mod 32), then by 10^(32 (|n| / 32))), where the double is normal.
// False for a subnormal, an overflow and a longer scaling.
bool store_far(const PlainText& t, double& d, unsigned& flags) noexcept {
  if (t.integer == 0) {
    d = t.negative ? -0.0 : 0.0;
    return true;
  }
  const unsigned m = static_cast<unsigned>(t.n < 0 ? -t.n : t.n);
  if (m >= 512) return false;
  auto [sig, exp] = normalised(t.integer);
  const unsigned small = m % 32;  // a step by 10^0 changes nothing
  if (t.n > 0) {
    if (small != 0) multiply_step(sig, exp, kPow10Small[small]);
    multiply_step(sig, exp, kPow10Mid[m / 32]);
  } else {
    if (small != 0) divide_step(sig, exp, kPow10SmallDivisors[small]);
    divide_step(sig, exp, kPow10MidDivisors[m / 32]);
  }
  // The double's normal range, from 2^-1022 up to the largest finite
  // double: a significand whose top 53 bits are all ones and whose rest
  // reaches half rounds up past it, at 2^1023 that is to 2^1024.
  constexpr std::uint64_t kRoundsPastTheTop = ~std::uint64_t{0} << 10;
  if (exp < -1022 || exp > 1023 || (exp == 1023 && sig >= kRoundsPastTheTop)) return false;
  d = double_from_significand(t.negative, exp, sig, flags);
  return true;
}

// Every text: scanned first, then converted by its parts.
Converted convert_general(std::string_view text, char separator) noexcept {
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

// The conversion itself, with the separator given and the outcome as a
// status; StrToFloat below turns a failing status into the failure.
Converted convert_operand(std::string_view text, char separator) noexcept {
  // One object, written in place by either path (see convert_plain).
  Converted result;
  if (!convert_plain(text, separator, result)) result = convert_general(text, separator);
  return result;
}

}  // namespace

Ext80 StrToFloat(std::string_view text) {
  const Converted c = convert_operand(text, decimal_separator());
  // The conversion keeps its conditions to itself.
  fp_clear_status();
  if (c.status != ConvertStatus::kOk) throw invalid_float_error(text);
  return c.value;
}

namespace {

// Kept out of line, so that the short path needs no stack frame of its own.
[[gnu::noinline]] double store_operand_in_two_steps(std::string_view text) { return StoreDouble(StrToFloat(text)); }

// What the two steps leave: the conversion's conditions cleared, the
// store's noted.
[[gnu::always_inline]] inline double as_stored(double d, unsigned flags) noexcept {
  fp_clear_status();
  fp_note(flags);
  return d;
}

// The texts with a longer scaling, out of line for the same reason.
[[gnu::noinline]] double store_far_operand(PlainText t, std::string_view text) {
  double d;
  unsigned flags = 0;
  if (store_far(t, d, flags)) return as_stored(d, flags);
  return store_operand_in_two_steps(text);
}

}  // namespace

double StoreOperand(std::string_view text) {
  PlainText t;
  if (!read_plain(text, decimal_separator(), t)) return store_operand_in_two_steps(text);
  if (t.n <= -32 || t.n >= 32) return store_far_operand(t, text);
  unsigned flags = 0;
  const double d = store_near(t, flags);
  return as_stored(d, flags);
}

}  // namespace calc
