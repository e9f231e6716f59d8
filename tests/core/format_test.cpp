// The result text: the general format with fifteen significant digits, the
// two rounding stages, the choice of notation, and the oracle comparison.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "calc/ext80.h"
#include "calc/format.h"
#include "calc/pow10_table.h"
#include "calc/separator.h"
#include "tests/core/exact_oracle.h"
#include "tests/core/test_support.h"

namespace {

using calc_test::hex_of;

struct TextRow {
  const char* name;
  double value;
  const char* text;  // with ',' as the separator
};

std::ostream& operator<<(std::ostream& os, const TextRow& r) { return os << hex_of(r.value); }

const TextRow kTexts[] = {
    {"zero", 0.0, "0"},
    {"negative_zero_has_no_sign", -0.0, "0"},
    {"integer_without_separator", 50.0, "50"},
    {"negative_fraction", -2.5, "-2,5"},
    {"half", 0.5, "0,5"},
    // The stored sum's deviation lies beyond the fifteenth digit.
    {"point_one_plus_point_two", 0.1 + 0.2, "0,3"},
    {"one_third", 1.0 / 3.0, "0,333333333333333"},
    {"two_thirds", 2.0 / 3.0, "0,666666666666667"},
    {"ten_thirds", 10.0 / 3.0, "3,33333333333333"},
    {"fifteen_digits_rounded_up", 123456789012345.6, "123456789012346"},
    // The notation is chosen after rounding.
    {"fifteen_nines_and_four_tenths", 999999999999999.4, "999999999999999"},
    {"fifteen_nines_and_a_half_carries", 999999999999999.5, "1E15"},
    {"just_below_1e14_carries_to_fixed", 99999999999999.984, "100000000000000"},
    {"ten_pow_15", 1e15, "1E15"},
    {"nine_nines_and_six_zeros", 999999999000000.0, "999999999000000"},
    {"ten_pow_16", 1e16, "1E16"},
    {"ten_pow_minus_3", 0.001, "0,001"},
    {"ten_pow_minus_4", 1e-4, "0,0001"},
    {"one_eight_thousandth", 1.0 / 8000.0, "0,000125"},
    {"just_below_ten_pow_minus_4_rounds_into_fixed", 9.9999999999999991e-05, "0,0001"},
    {"ten_pow_minus_5", 1e-5, "1E-5"},
    {"two_and_a_half_ten_pow_minus_5", 2.5e-5, "2,5E-5"},
    {"ten_pow_21", 1e21, "1E21"},
    {"ten_pow_100", 1e100, "1E100"},
    {"one_and_a_half_ten_pow_300", 1.5e300, "1,5E300"},
    // The extremes of the double range and of the text's length.
    {"largest_double_20_chars", DBL_MAX, "1,79769313486232E308"},
    {"smallest_normal", DBL_MIN, "2,2250738585072E-308"},
    {"smallest_subnormal_21_chars", 4.9406564584124654e-324, "4,94065645841247E-324"},
    {"longest_text_22_chars", -1.23456789012345e-100, "-1,23456789012345E-100"},
    {"longest_fixed_text_21_chars", -0.000123456789012345, "-0,000123456789012345"},
    {"positive_infinity", std::numeric_limits<double>::infinity(), "INF"},
    {"negative_infinity", -std::numeric_limits<double>::infinity(), "INF"},
    {"nan", std::numeric_limits<double>::quiet_NaN(), "NAN"},
};

struct SeparatorCase {
  const char* name;
  char separator;
};

std::ostream& operator<<(std::ostream& os, const SeparatorCase& c) { return os << '\'' << c.separator << '\''; }

class FormatText : public testing::TestWithParam<std::tuple<TextRow, SeparatorCase>> {};

TEST_P(FormatText, WritesTheGeneralFormat) {
  const auto& [row, sep] = GetParam();
  std::string want = row.text;
  for (char& c : want) {
    if (c == ',') c = sep.separator;
  }
  const calc::ScopedDecimalSeparator scoped(sep.separator);
  const std::string text = calc::FormatResult(row.value);
  EXPECT_EQ(text, want);
  EXPECT_LE(text.size(), calc::kMaxResultLength);
}

const SeparatorCase kSeparators[] = {{"comma", ','}, {"full_stop", '.'}};

INSTANTIATE_TEST_SUITE_P(Values, FormatText, testing::Combine(testing::ValuesIn(kTexts), testing::ValuesIn(kSeparators)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Each tie at the sixteenth digit, with the doubles on either side of it.
struct TieCase {
  const char* name;
  double tie;  // exactly halfway between two fifteen-digit values
  const char* below;
  const char* at;
  const char* above;
};

std::ostream& operator<<(std::ostream& os, const TieCase& c) { return os << hex_of(c.tie); }

const TieCase kTies[] = {
    // 10^14 + 0,5: a tie rounds away from zero, not to even.
    {"fixed_tie", 100000000000000.5, "100000000000000", "100000000000001", "100000000000001"},
    {"fixed_tie_negative", -100000000000000.5, "-100000000000000", "-100000000000001", "-100000000000001"},
    // Sixteen-digit integers: the neighbours are one unit away.
    {"scientific_tie", 1000000000000005.0, "1E15", "1,00000000000001E15", "1,00000000000001E15"},
    // Below 2^53 = 9007199254740992 every integer is a double.
    {"tie_that_carries_through_digits", 8999999999999995.0, "8,99999999999999E15", "9E15", "9E15"},
};

class FormatTie : public testing::TestWithParam<TieCase> {};

TEST_P(FormatTie, BelowAtAndAbove) {
  const TieCase& c = GetParam();
  const double toward_zero = std::nextafter(c.tie, 0.0);
  const double away = std::nextafter(c.tie, std::copysign(HUGE_VAL, c.tie));
  const calc::ScopedDecimalSeparator comma(',');
  EXPECT_EQ(calc::FormatResult(toward_zero), c.below) << hex_of(toward_zero);
  EXPECT_EQ(calc::FormatResult(c.tie), c.at) << hex_of(c.tie);
  EXPECT_EQ(calc::FormatResult(away), c.above) << hex_of(away);
}

INSTANTIATE_TEST_SUITE_P(Sixteenth, FormatTie, testing::ValuesIn(kTies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecimalForm, FieldsOfTypicalValues) {
  struct Expect {
    double v;
    bool negative;
    int exponent;
    const char* digits;
  };
  const Expect rows[] = {
      {0.0, false, 0, ""},           {-0.0, false, 0, ""},      {50.0, false, 2, "5"},
      {-2.5, true, 1, "25"},         {1e-4, false, -3, "1"},    {1e15, false, 16, "1"},
      {999999999999999.5, false, 16, "1"},
      {DBL_MAX, false, 309, "179769313486232"},
      {4.9406564584124654e-324, false, -323, "494065645841247"},
  };
  for (const Expect& e : rows) {
    SCOPED_TRACE(hex_of(e.v));
    const calc::DecimalForm f = calc::decimal_form(e.v);
    EXPECT_EQ(f.is_negative, e.negative);
    EXPECT_EQ(f.exponent, e.exponent);
    EXPECT_EQ(std::string(f.digits, static_cast<std::size_t>(f.digit_count)), e.digits);
  }
}

// A double lying just below a midpoint between two fifteen-digit values,
// whose eighteen-digit rounding reaches the midpoint: 8,72 / 1,8.
TEST(DecimalForm, EighteenDigitStageDecidesNotTheExactValue) {
  const double q = 8.72 / 1.8;  // 4.84444444444444464... just below ...4445
  const calc::DecimalForm f = calc::decimal_form(q);
  EXPECT_EQ(std::string(f.digits, static_cast<std::size_t>(f.digit_count)), "484444444444445");
  const calc::ScopedDecimalSeparator comma(',');
  EXPECT_EQ(calc::FormatResult(q), "4,84444444444445");
}

// Random doubles of every kind, and doubles placed next to fifteen-digit
// midpoints, against the two stages computed with exact arithmetic.
double random_double(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0: {
      std::uint64_t b = rng() & 0x7FFFFFFFFFFFFFFFull;
      if ((b >> 52) == 0x7FF) b &= 0x7FEFFFFFFFFFFFFFull;
      return calc_test::double_of_bits(b | (rng() & 0x8000000000000000ull));
    }
    case 1: {
      // A midpoint: sixteen digits ending in 5, at a random scale; then a
      // neighbour of its nearest double.
      std::uint64_t m = 100000000000000ull + rng() % 900000000000000ull;
      const std::string text = std::to_string(m) + "5e" + std::to_string(static_cast<int>(rng() % 600) - 300);
      double d = std::strtod(text.c_str(), nullptr);
      const int step = static_cast<int>(rng() % 5) - 2;
      for (int i = 0; i < step; ++i) d = std::nextafter(d, HUGE_VAL);
      for (int i = 0; i > step; --i) d = std::nextafter(d, 0.0);
      return d;
    }
    case 2:
      // Subnormals.
      return calc_test::double_of_bits(rng() & 0x000FFFFFFFFFFFFFull);
    default:
      // Near powers of ten, where the exponent and the carries change.
      return std::nextafter(std::pow(10.0, static_cast<int>(rng() % 600) - 300),
                            (rng() & 1) ? HUGE_VAL : 0.0);
  }
}

TEST(DecimalForm, AgreesWithExactTwoStageRounding) {
  const std::uint64_t seed = 0xF0F0F00D;
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const calc::ScopedDecimalSeparator comma(',');
#if defined(RECHNER_LONG_CHECKS)
  const int kCases = 3000000;
#else
  const int kCases = 100000;
#endif
  for (int i = 0; i < kCases; ++i) {
    const double v = random_double(rng);
    if (!std::isfinite(v)) continue;
    const calc_test::OracleDecimal want = calc_test::oracle_decimal_form(v);
    const calc::DecimalForm got = calc::decimal_form(v);
    const std::string got_digits(got.digits, static_cast<std::size_t>(got.digit_count));
    ASSERT_EQ(got_digits, want.digits) << hex_of(v);
    ASSERT_EQ(got.exponent, want.exponent) << hex_of(v);
    ASSERT_EQ(got.is_negative, want.negative) << hex_of(v);
    const std::string text = calc::FormatResult(v);
    ASSERT_EQ(text, calc_test::write_general(want, ',')) << hex_of(v);
    ASSERT_LE(text.size(), calc::kMaxResultLength);
  }
}

// Every decimal exponent of the double range, at the places where E changes:
// around each power of ten, and around the fifteen-digit values whose
// rounding carries into the next power.
TEST(DecimalForm, AgreesAtEveryPowerOfTenBoundary) {
  const calc::ScopedDecimalSeparator comma(',');
  for (int k = -323; k <= 308; ++k) {
    for (const char* mantissa : {"1", "9.999999999999994", "9.999999999999995", "9.999999999999996",
                                 "9.99999999999999949"}) {
      const std::string text = std::string(mantissa) + "e" + std::to_string(k);
      const double center = std::strtod(text.c_str(), nullptr);
      if (center == 0 || !std::isfinite(center)) continue;
      double v = center;
      for (int step = 0; step < 2; ++step) v = std::nextafter(v, 0.0);
      for (int step = 0; step < 5; ++step, v = std::nextafter(v, HUGE_VAL)) {
        if (!std::isfinite(v)) break;
        const calc_test::OracleDecimal want = calc_test::oracle_decimal_form(v);
        const calc::DecimalForm got = calc::decimal_form(v);
        ASSERT_EQ(std::string(got.digits, static_cast<std::size_t>(got.digit_count)), want.digits)
            << text << " " << hex_of(v);
        ASSERT_EQ(got.exponent, want.exponent) << text << " " << hex_of(v);
        ASSERT_EQ(calc::FormatResult(v), calc_test::write_general(want, ',')) << text << " " << hex_of(v);
      }
    }
  }
}

TEST(FormatResultSetting, ReadsTheSeparatorAtEachCall) {
  const calc::ScopedDecimalSeparator comma(',');
  EXPECT_EQ(calc::FormatResult(-2.5), "-2,5");
  calc::set_decimal_separator('.');
  EXPECT_EQ(calc::FormatResult(-2.5), "-2.5");
  EXPECT_EQ(calc::FormatResult(2.5e-5), "2.5E-5");
}

}  // namespace

namespace {

// What the first stage's shortcut stands for: |v| x 10^k rounded to
// extended, then to an integer.
std::uint64_t scaled_by_extended_steps(double v, int k) {
  unsigned flags = 0;
  return calc::ext_round_to_uint64(calc::ext_mul(calc::ext_from_double(std::fabs(v)), calc::kPow10Small[k], flags));
}

}  // namespace

// The shortcut against the extended steps: random doubles whose scaled value
// has 1 to 19 digits at every k it takes, integer ties (a dyadic fraction
// times 10^k ending in ,5), and ties of the extended rounding (an odd
// significand s with s x 5^k of 65 bits, whose last dropped bit is the only
// one set). It may decline only outside the range the format needs.
TEST(DecimalForm, ExactPowerShortcutAgreesWithExtendedSteps) {
  const std::uint64_t seed = 0x5CA1E0;
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  int applied = 0;
  const auto check = [&applied](double v, int k) {
    std::uint64_t n = 0;
    if (calc::scale_to_integer_by_exact_power(v, k, n)) {
      ++applied;
      ASSERT_EQ(n, scaled_by_extended_steps(v, k)) << hex_of(v) << " x 10^" << k;
    } else {
      // Declined only for a subnormal, or a scaled value below one or of
      // 2^63 or more.
      const double scaled = std::fabs(v) * std::pow(10.0, k);
      ASSERT_TRUE(std::fabs(v) < DBL_MIN || scaled < 1.0 || scaled >= 0x1p62) << hex_of(v) << " x 10^" << k;
    }
  };
  for (int k = 0; k <= 27; ++k) {
    for (int i = 0; i < 4000; ++i) {
      const double target = std::pow(10.0, static_cast<double>(rng() % 19) + static_cast<double>(rng() % 1000) / 1000.0);
      check(calc_test::double_of_bits(calc_test::bits_of(target / std::pow(10.0, k)) ^ (rng() & 0xFFF)), k);
      check(std::ldexp(static_cast<double>(rng() % (std::uint64_t{1} << 40)), -static_cast<int>(1 + rng() % 12)), k);
      check(std::ldexp(static_cast<double>(1 + 2 * (rng() % 50000)), -static_cast<int>(1 + rng() % 8)), k);
    }
    if (k >= 5) {
      std::uint64_t five_k = 1;
      for (int i = 0; i < k; ++i) five_k *= 5;
      std::uint64_t odd = ((std::uint64_t{1} << 63) / five_k) * 2 + 1;
      for (int i = 0; i < 8; ++i, odd += 2) {
        for (int e = -80; e <= 10; ++e) check(std::ldexp(static_cast<double>(odd), e), k);
      }
    }
  }
  EXPECT_GT(applied, 28 * 4000 * 2) << "the shortcut declined values it is made for";
  for (const double v : {0.0, DBL_TRUE_MIN, std::numeric_limits<double>::infinity()}) {
    std::uint64_t n = 7;
    EXPECT_FALSE(calc::scale_to_integer_by_exact_power(v, 3, n));
    EXPECT_EQ(n, 7u);
  }
  std::uint64_t n = 0;
  EXPECT_FALSE(calc::scale_to_integer_by_exact_power(1.0, 28, n));
  EXPECT_FALSE(calc::scale_to_integer_by_exact_power(1.0, -1, n));
}
