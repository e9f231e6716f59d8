// The software extended arithmetic against the x87's own 80-bit arithmetic.
//
// On x86 Linux, 64-bit and 32-bit, `long double` is the x87 extended
// format, and the unit starts with 64-bit precision and round to nearest:
// exactly the arithmetic the core implements in software. (On i386 the unit
// does the double arithmetic too, in the same precision; only its long
// double results are compared here, and the control word is checked.) Every operation, the double store, the
// operand conversion and the result text are run on random operands both
// ways; the first mismatch stops the run and prints both sides in hex.
#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "calc/convert.h"
#include "calc/ext80.h"
#include "calc/format.h"
#include "calc/separator.h"
#include "tests/core/exact_oracle.h"
#include "tests/core/test_support.h"

namespace {

using calc::Ext80;
using calc_test::hex_of;

#if defined(RECHNER_LONG_CHECKS)
// The seeds are fixed, so a long run repeats the short run's cases and then goes on. kOps counts
// the arithmetic and double store cases, kTexts the slower text ones.
constexpr long kOps = 300'000'000;
constexpr long kTexts = 20'000'000;
#else
constexpr long kOps = 3'000'000;
constexpr long kTexts = 300'000;
#endif

// Bytes 0 to 7 hold the significand, 8 and 9 the sign and exponent. The rest of a long double is
// padding with no defined content, so it is left out and cannot disturb a comparison.
Ext80 to_ext(long double v) {
  Ext80 x;
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof v);
  std::memcpy(&x.sig, bytes, 8);
  std::memcpy(&x.sign_exp, bytes + 8, 2);
  return x;
}

long double to_ld(Ext80 x) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &x.sig, 8);
  std::memcpy(bytes + 8, &x.sign_exp, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// Read from the unit itself, because the standard floating-point environment functions do not
// report the precision control.
std::uint16_t x87_control_word() {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

class X87Differential : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a wrong unit setting shows up as
  // such and not as an arithmetic mismatch.
  void SetUp() override {
    // Precision control 64 bits (bits 8-9 = 3) and round to nearest (bits 10-11 = 0).
    const std::uint16_t cw = x87_control_word();
    ASSERT_EQ(cw & 0x0F00, 0x0300) << "x87 control word " << std::hex << cw;
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  }
};

void announce(const char* what, std::uint64_t seed, long count) {
  std::printf("[ seed     ] %s: seed 0x%llX, %ld cases\n", what, static_cast<unsigned long long>(seed), count);
}

// Exponents are drawn mostly from the ranges where rounding, underflow or overflow change
// behaviour. The biased exponent never reaches 0x7FFF, so operands are finite; zero can occur.
Ext80 random_operand(std::mt19937_64& rng) {
  std::uint64_t sig = rng();
  // Every third significand or so loses its low 0 to 63 bits, which makes exact results and
  // rounding ties far more frequent than random bits would.
  if (rng() % 3 == 0) sig &= ~((std::uint64_t{1} << (rng() % 64)) - 1);
  int biased;
  switch (rng() % 8) {
    case 0: biased = 0; sig >>= rng() % 64; break;                               // subnormal
    case 1: biased = 1 + static_cast<int>(rng() % 80); break;                    // lowest normals
    case 2: biased = 0x7FFE - static_cast<int>(rng() % 80); break;               // highest
    case 3: biased = 1 + static_cast<int>(rng() % 0x7FFE); break;                // anywhere
    // Exponents -1080 to -1011 lie on both sides of the smallest double subnormal, 2^-1074, and of
    // the smallest normal, 2^-1022.
    case 4: biased = Ext80::kBias - 1080 + static_cast<int>(rng() % 70); break;  // double subnormals
    // Exponents 1015 to 1026, around the largest a double has, 1023.
    case 5: biased = Ext80::kBias + 1015 + static_cast<int>(rng() % 12); break;  // double overflow
    default: biased = Ext80::kBias + static_cast<int>(rng() % 140) - 70; break;
  }
  // A nonzero exponent needs the integer bit set, or the x87 rejects the operand as invalid; with
  // exponent 0 the bit must be clear for a true subnormal or zero.
  sig = biased != 0 ? (sig | Ext80::kIntegerBit) : (sig & ~Ext80::kIntegerBit);
  return Ext80{static_cast<std::uint16_t>(biased | ((rng() & 1) ? Ext80::kSignMask : 0)), sig};
}

TEST_F(X87Differential, FourOperations) {
  const std::uint64_t seed = 0x87A11;
  announce("operations", seed, kOps);
  std::mt19937_64 rng(seed);
  for (long i = 0; i < kOps; ++i) {
    const Ext80 a = random_operand(rng);
    Ext80 b = random_operand(rng);
    if (i % 3 == 0) {
      b = a;  // near a, for cancellation
      // Only the low 16 bits can differ, so a subtraction cancels at least the upper 48. Flipping
      // by 5 a significand that ends in zeros leaves a difference of 5 units in the last place.
      b.sig ^= rng() % 65536;
      b.sig = b.biased_exp() != 0 ? (b.sig | Ext80::kIntegerBit) : (b.sig & ~Ext80::kIntegerBit);
      // With the sign turned, the addition cancels instead of the subtraction.
      if (rng() & 1) b = b.negated();
    }
    // volatile makes the compiler load the operands and do the arithmetic at run time rather than
    // fold it.
    const volatile long double la = to_ld(a);
    const volatile long double lb = to_ld(b);
    unsigned flags = 0;
    const Ext80 sum = calc::ext_add(a, b, flags);
    ASSERT_EQ(sum, to_ext(la + lb)) << "add " << hex_of(a) << " " << hex_of(b);
    const Ext80 diff = calc::ext_sub(a, b, flags);
    ASSERT_EQ(diff, to_ext(la - lb)) << "sub " << hex_of(a) << " " << hex_of(b);
    const Ext80 prod = calc::ext_mul(a, b, flags);
    ASSERT_EQ(prod, to_ext(la * lb)) << "mul " << hex_of(a) << " " << hex_of(b);
    // The x87 answers a zero divisor with infinity or NaN, so quotients are compared for nonzero
    // divisors only.
    if (!b.is_zero()) {
      const Ext80 quot = calc::ext_div(a, b, flags);
      ASSERT_EQ(quot, to_ext(la / lb)) << "div " << hex_of(a) << " " << hex_of(b);
    }
  }
}

TEST_F(X87Differential, DigitStep) {
  const std::uint64_t seed = 0xD161;
  announce("x * 10 + d", seed, kOps);
  std::mt19937_64 rng(seed);
  const Ext80 ten = calc::ext_from_uint64(10);
  for (long i = 0; i < kOps; ++i) {
    Ext80 x = random_operand(rng).abs();
    const unsigned d = static_cast<unsigned>(rng() % 10);
    const volatile long double lx = to_ld(x);
    // The product is stored before the digit is added, so both sides round twice, once per
    // operation, as emulate_convert does for each digit.
    const volatile long double times_ten = lx * 10.0L;
    const long double want = times_ten + static_cast<long double>(d);
    unsigned flags = 0;
    const Ext80 got = calc::ext_add(calc::ext_mul(x, ten, flags), calc::ext_from_uint64(d), flags);
    ASSERT_EQ(got, to_ext(want)) << hex_of(x) << " * 10 + " << d;
  }
}

TEST_F(X87Differential, ExtToDouble) {
  const std::uint64_t seed = 0xD0B;
  announce("double store", seed, kOps);
  std::mt19937_64 rng(seed);
  for (long i = 0; i < kOps; ++i) {
    const Ext80 x = random_operand(rng);
    const volatile long double lx = to_ld(x);
    // The volatile double forces a real 64-bit store; on i386 the value could otherwise stay in a
    // register with extended precision.
    const volatile double want = static_cast<double>(lx);
    unsigned flags = 0;
    const double got = calc::ext_to_double(x, flags);
    // The operands are finite, so an infinite x87 result means overflow. The software side reports
    // that by its flag, and its returned value is then not compared.
    const bool overflow = (flags & calc::kFlagOverflow) != 0;
    ASSERT_EQ(overflow, std::isinf(want)) << hex_of(x) << " -> " << hex_of(static_cast<double>(want));
    if (!overflow) {
      ASSERT_EQ(calc_test::bits_of(got), calc_test::bits_of(want))
          << hex_of(x) << ": got " << hex_of(got) << ", x87 " << hex_of(static_cast<double>(want));
    }
  }
}

// The powers of ten as the x87 holds them: the correctly rounded strtold
// values, which must be the nearest extended values (checked against the
// exact oracle here, so the emulations below use the right tables).
struct LongDoublePowers {
  // Together the tables reach 10^5119 in at most three factors: 31 + 480 + 4608. For example,
  // 10^1000 is small[8], mid[15] and large[1], or 8 + 480 + 512.
  long double small[32], mid[16], large[10];
  LongDoublePowers() {
    char text[16];
    for (int i = 0; i < 32; ++i) small[i] = power(i, text);
    for (int i = 0; i < 16; ++i) mid[i] = power(32 * i, text);
    for (int i = 0; i < 10; ++i) large[i] = power(512 * i, text);
  }
  static long double power(int n, char* text) {
    // The text has no decimal point, so strtold reads it alike in every locale. The longest,
    // "1e4608", fits the 16 bytes.
    std::snprintf(text, 16, "1e%d", n);
    return std::strtold(text, nullptr);
  }
};

const LongDoublePowers& powers() {
  static const LongDoublePowers p;
  return p;
}

TEST_F(X87Differential, PowersOfTenAreTheNearestExtendedValues) {
  for (int i = 0; i < 32; ++i) ASSERT_EQ(to_ext(powers().small[i]), calc_test::oracle_pow10(i)) << i;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(to_ext(powers().mid[i]), calc_test::oracle_pow10(32 * i)) << 32 * i;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(to_ext(powers().large[i]), calc_test::oracle_pow10(512 * i)) << 512 * i;
}

// When out_of_range is set, value is only a filler and must not be compared.
struct Emulated {
  bool out_of_range;
  long double value;
};

// The operand value rules in x87 arithmetic.
Emulated emulate_convert(const std::string& digits, long n, bool negative) {
  volatile long double x = 0.0L;
  for (char c : digits) {
    x = x * 10.0L;
    x = x + static_cast<long double>(c - '0');
    if (std::isinf(x)) return {true, 0};
  }
  // From 5120 on, m / 512 would index past large, and the value is far below the smallest
  // subnormal anyway. Positive exponents have no such guard: the caller keeps n at 4999 or less,
  // index 9.
  if (n <= -5120) {
    x = 0.0L;
  } else {
    const long m = n < 0 ? -n : n;
    const long double steps[3] = {powers().small[m % 32], powers().mid[(m / 32) % 16], powers().large[m / 512]};
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && steps[i] == 1.0L) continue;
      // Negative exponents divide by the positive power, since 10^-m has no exact binary value.
      // Each step rounds, so the order small, mid, large is part of the result.
      x = n >= 0 ? x * steps[i] : x / steps[i];
      if (std::isinf(x)) return {true, 0};
    }
  }
  return {false, negative ? -x : x};
}

TEST_F(X87Differential, OperandConversion) {
  const std::uint64_t seed = 0xC0417;
  announce("operand conversion", seed, kTexts);
  std::mt19937_64 rng(seed);
  for (long i = 0; i < kTexts; ++i) {
    // Up to 19 digits fit the 64-bit significand exactly; longer texts make the digit loop round.
    const int len = 1 + static_cast<int>(rng() % (i % 8 == 0 ? 45 : 22));
    std::string digits;
    for (int k = 0; k < len; ++k) digits.push_back(static_cast<char>('0' + rng() % 10));
    const int frac = static_cast<int>(rng() % (len + 1));
    // A third of the exponents span -4999 to 4999, past both ends of the extended range; the
    // others stay within -350 to 349.
    const int exponent = (rng() % 3 == 0) ? static_cast<int>(rng() % 9999) - 4999 : static_cast<int>(rng() % 700) - 350;
    const bool negative = (rng() & 1) != 0;
    const char sep = (rng() & 1) ? ',' : '.';
    std::string text = negative ? "-" : "";
    text += digits.substr(0, static_cast<std::size_t>(len - frac)) + sep + digits.substr(static_cast<std::size_t>(len - frac));
    if (exponent != 0 || rng() % 2) text += ((rng() & 1) ? "E" : "e") + std::to_string(exponent);
    // The digits go in without their separator, so the fraction's length is taken off the
    // exponent: "12,5E3" becomes 125 with n = 3 - 1 = 2, which is 12500.
    const Emulated want = emulate_convert(digits, exponent - frac, negative);
    const std::optional<Ext80> got = calc_test::convert_with(text, sep);
    if (want.out_of_range) {
      ASSERT_FALSE(got.has_value()) << text;
    } else {
      ASSERT_TRUE(got.has_value()) << text;
      ASSERT_EQ(*got, to_ext(want.value)) << text << ": x87 " << hex_of(to_ext(want.value));
    }
  }
}

// The result text with stage 1 in x87 arithmetic.
std::string emulate_format(double v, char sep) {
  // Negative zero also compares equal to 0 and gets no sign.
  if (v == 0) return "0";
  int E = calc_test::exact_decimal_exponent(v);
  // Scales the value to eighteen digits before the point. For 12.5, E is 2 and k is 16, giving
  // 125000000000000000. Doubles keep m at 341 or less, so small and mid suffice.
  const int k = 18 - E;
  const int m = k < 0 ? -k : k;
  volatile long double x = std::fabs(static_cast<long double>(v));
  x = k >= 0 ? x * powers().small[m % 32] : x / powers().small[m % 32];
  if (m / 32 != 0) x = k >= 0 ? x * powers().mid[m / 32] : x / powers().mid[m / 32];
  // nearbyintl rounds to nearest first; the cast alone would cut the fraction off.
  std::uint64_t n = static_cast<std::uint64_t>(std::nearbyintl(x));
  // Rounding up can carry into a nineteenth digit, as 999999999999999999.6 does. Dropping one zero
  // and raising E keeps the value.
  if (n == 1000000000000000000ull) {
    n = 100000000000000000ull;
    ++E;
  }
  return calc_test::write_general(calc_test::round_eighteen_digits(v < 0, n, E), sep);
}

TEST_F(X87Differential, ResultText) {
  const std::uint64_t seed = 0x7E87;
  announce("result text", seed, kTexts);
  const calc::ScopedDecimalSeparator comma(',');
  std::mt19937_64 rng(seed);
  for (long i = 0; i < kTexts; ++i) {
    double v;
    if (i % 2 == 0) {
      std::uint64_t b = rng();
      // An exponent field of all ones is infinity or NaN. Clearing its top bit leaves 0x3FF, a
      // finite value of magnitude 1 up to 2.
      if ((b >> 52 & 0x7FF) == 0x7FF) b ^= std::uint64_t{1} << 62;
      v = calc_test::double_of_bits(b);
    } else {
      // Typical results: short decimals, ratios of small integers.
      const double a = static_cast<double>(rng() % 100000) / std::pow(10.0, static_cast<int>(rng() % 8));
      // The 1 keeps the divisor from being zero.
      const double b = static_cast<double>(1 + rng() % 1000);
      v = (i % 4 == 1) ? a / b : a * b / 7.0;
    }
    const std::string want = emulate_format(v, ',');
    ASSERT_EQ(calc::FormatResult(v), want) << hex_of(v);
  }
}

}  // namespace

#endif  // __x86_64__ || __i386__
