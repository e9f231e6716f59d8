// The operand conversion: the value rules on whole texts, the range limits,
// and a comparison with an exact oracle on random texts. Whether a failing
// text broke the form or the range shows in what the scanner says of it.
#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/arith.h"
#include "calc/convert.h"
#include "calc/errors.h"
#include "calc/float_unit.h"
#include "calc/scan.h"
#include "calc/separator.h"
#include "calc/store_double.h"
#include "tests/core/exact_oracle.h"
#include "tests/core/test_support.h"

namespace {

using calc::Ext80;
using calc_test::convert_with;
using calc_test::ext_normal;
using calc_test::ext_pow2;
using calc_test::oracle_convert;
using calc_test::oracle_ext_from_double;

struct ValueRow {
  const char* name;
  std::string text;
  char separator;
  Ext80 expected;
};

std::ostream& operator<<(std::ostream& os, const ValueRow& r) { return os << calc_test::quoted(r.text); }

Ext80 exact(double d) { return oracle_ext_from_double(d); }

// 2^65 + 4k, for the ties at the first digit past nineteen.
Ext80 two_pow65_plus(std::uint64_t four_k) { return ext_normal(false, 65, Ext80::kIntegerBit | (four_k / 4)); }

const ValueRow kValues[] = {
    {"integer", "3", ',', exact(3)},
    {"comma_fraction", "12,5", ',', exact(12.5)},
    {"full_stop_fraction", "12.5", '.', exact(12.5)},
    {"blanks_around", "  12,5   ", ',', exact(12.5)},
    {"negative", "-0,000123", ',', calc_test::nearest_ext_of_decimal("123", -6, true)},
    // 0.1 is the extended value nearest to it: 0xCCCC...CCCD x 2^-67.
    {"one_tenth", "0,1", ',', ext_normal(false, -4, 0xCCCCCCCCCCCCCCCDull)},
    {"one_tenth_full_stop", "0.1", '.', ext_normal(false, -4, 0xCCCCCCCCCCCCCCCDull)},
    {"fraction_with_exponent", "6,02214076E23", ',', calc_test::nearest_ext_of_decimal("602214076", 15, false)},
    // The separator alone, and with sign or exponent, is zero.
    {"lone_separator", ",", ',', calc::kExtPosZero},
    {"lone_separator_exponent", ",E5", ',', calc::kExtPosZero},
    {"minus_lone_separator", "-,", ',', calc::kExtNegZero},
    {"minus_zero", "-0", ',', calc::kExtNegZero},
    {"minus_zero_fraction", "-0,000", ',', calc::kExtNegZero},
    {"five_separator", "5,", ',', exact(5)},
    {"separator_five", ",5", ',', exact(0.5)},
    {"exponent_letter_only", "5E", ',', exact(5)},
    {"exponent_letter_plus", "5E+", ',', exact(5)},
    {"exponent_small_minus", "5e-", ',', exact(5)},
    {"exponent_leading_zeros", "1E" + std::string(40, '0') + "3", ',', exact(1000)},
    {"leading_zeros_are_not_significant", std::string(10000, '0') + "1", ',', exact(1)},
    // Range limits of the exponent and of the extended format.
    {"zero_exponent_4999", "0E4999", ',', calc::kExtPosZero},
    {"one_exponent_minus_4999", "1E-4999", ',', calc::kExtPosZero},
    {"minus_one_exponent_minus_4999", "-1E-4999", ',', calc::kExtNegZero},
    {"one_exponent_4932", "1E4932", ',', oracle_convert("1", 4932, false).value},
    // Many digits lift a tiny scale into the extended subnormals: not zero.
    {"long_integer_exponent_minus_4999", "1" + std::string(50, '0') + "E-4999", ',',
     oracle_convert("1" + std::string(50, '0'), -4999, false).value},
    // n = -5119 still scales (to about 1E-4798); from n = -5120 on the value is
    // zero, although 1E-4799 would fit.
    {"n_minus_5119_scales", "1" + std::string(200, '0') + "," + std::string(120, '0') + "E-4999", ',',
     oracle_convert("1" + std::string(320, '0'), -5119, false).value},
    {"n_minus_5120_is_zero", "1" + std::string(200, '0') + "," + std::string(121, '0') + "E-4999", ',',
     calc::kExtPosZero},
    {"six_thousand_fraction_digits", "0," + std::string(5999, '0') + "1", ',', calc::kExtPosZero},
    {"six_thousand_fraction_digits_negative", "-0," + std::string(5999, '0') + "1", ',', calc::kExtNegZero},
    // 25 significant digits: every digit takes part, the value is rounded.
    {"twenty_five_digits", "1234567890123456789012345", ',',
     oracle_convert("1234567890123456789012345", 0, false).value},
    {"twenty_five_digits_fraction", "1234567890,123456789012345", ',',
     oracle_convert("1234567890123456789012345", -15, false).value},
    // Integers near 2^65, where the spacing of extended values is 4: the
    // first nineteen digits are exact, the twentieth rounds once.
    // 3689348814741910323 x 10 = 2^65 - 2 is exact; adding the last digit ties or not.
    {"below_tie_20th_digit", "36893488147419103233", ',', two_pow65_plus(0)},
    {"at_tie_20th_digit_to_even_below", "36893488147419103234", ',', two_pow65_plus(0)},
    {"above_tie_20th_digit", "36893488147419103235", ',', two_pow65_plus(4)},
    {"at_tie_20th_digit_to_even_above", "36893488147419103238", ',', two_pow65_plus(8)},
    {"exact_2_pow_65", "36893488147419103232", ',', ext_pow2(65)},
};

class ConvertValue : public testing::TestWithParam<ValueRow> {};

TEST_P(ConvertValue, YieldsTheValue) {
  const ValueRow& row = GetParam();
  ASSERT_TRUE(row.expected.is_finite());
  const std::optional<Ext80> value = convert_with(row.text, row.separator);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ConvertValue, testing::ValuesIn(kValues),
                         [](const auto& info) { return std::string(info.param.name); });

// What a failing text breaks: the accepted form, or the extended range.
enum class Breaks { kForm, kRange };

struct FailRow {
  const char* name;
  std::string text;
  char separator;
  Breaks breaks;
};

std::ostream& operator<<(std::ostream& os, const FailRow& r) { return os << calc_test::quoted(r.text); }

const FailRow kFailures[] = {
    {"empty", "", ',', Breaks::kForm},
    {"one_blank", " ", ',', Breaks::kForm},
    {"sign_alone", "+", ',', Breaks::kForm},
    {"full_stop_under_comma", "1.5", ',', Breaks::kForm},
    {"comma_under_full_stop", "1,5", '.', Breaks::kForm},
    {"exponent_alone", "E5", ',', Breaks::kForm},
    {"inf", "INF", ',', Breaks::kForm},
    {"nan", "NAN", ',', Breaks::kForm},
    {"hex_prefix", "0x10", ',', Breaks::kForm},
    {"tab", "\t1", ',', Breaks::kForm},
    {"zero_exponent_5000", "0E5000", ',', Breaks::kForm},
    {"one_exponent_minus_5000", "1E-5000", ',', Breaks::kForm},
    // Beyond the largest extended value, about 1.19E4932.
    {"one_exponent_4933", "1E4933", ',', Breaks::kRange},
    {"one_point_two_exponent_4932", "1,2E4932", ',', Breaks::kRange},
    {"minus_one_exponent_4933", "-1E4933", ',', Breaks::kRange},
    // 4934 significant digits overflow while the integer is gathered,
    // before the separator's place is applied.
    {"digits_4934", "1" + std::string(4933, '0'), ',', Breaks::kRange},
    {"digits_4934_separator_after_first", "1," + std::string(4933, '0'), ',', Breaks::kRange},
    {"digits_4934_after_leading_zeros", "0,000" + std::string("1") + std::string(4933, '0'), ',',
     Breaks::kRange},
    {"digits_4934_with_small_exponent", "1" + std::string(4933, '0') + "E-4999", ',', Breaks::kRange},
};

class ConvertFailure : public testing::TestWithParam<FailRow> {};

TEST_P(ConvertFailure, Fails) {
  const FailRow& row = GetParam();
  EXPECT_FALSE(convert_with(row.text, row.separator).has_value());
  EXPECT_EQ(calc::scan_operand(row.text, row.separator).accepted, row.breaks == Breaks::kRange);
}

INSTANTIATE_TEST_SUITE_P(Texts, ConvertFailure, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Convert, FourThousandNineHundredThirtyThreeDigitsStillFit) {
  // 10^4932 - the largest 4933-digit integer of this shape - lies below the maximum.
  const std::string text = "1," + std::string(4932, '0');
  const std::optional<Ext80> value = convert_with(text, ',');
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, oracle_convert("1" + std::string(4932, '0'), -4932, false).value);
}

// Up to nineteen significant digits with a decimal exponent between -27 and
// 27, the rules give the extended value nearest to the exact decimal value.
TEST(Convert, ShortTextsAreCorrectlyRounded) {
  const std::uint64_t seed = 20261216;
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int i = 0; i < 3000; ++i) {
    const int len = 1 + static_cast<int>(rng() % 19);
    std::string digits;
    digits.push_back(static_cast<char>('1' + rng() % 9));
    for (int k = 1; k < len; ++k) digits.push_back(static_cast<char>('0' + rng() % 10));
    const int frac = static_cast<int>(rng() % (len + 1));
    const int n = static_cast<int>(rng() % 55) - 27;
    const int exponent = n + frac;
    std::string text = digits.substr(0, len - frac) + "," + digits.substr(len - frac);
    text += "E" + std::to_string(exponent);
    const std::optional<Ext80> value = convert_with(text, ',');
    ASSERT_TRUE(value.has_value()) << text;
    ASSERT_EQ(*value, calc_test::nearest_ext_of_decimal(digits, n, false)) << text;
  }
}

// Texts as people type them are converted on a shorter path; a leading blank
// sends the same text down the general one. Both must give the same bits, or
// both refuse the text, at the borders of the short path too (19 and 20 digits,
// three and four exponent digits, signs, a bare separator or exponent letter).
TEST(Convert, ShortPathAgreesWithTheGeneralPath) {
  const std::uint64_t seed = 0x5EED0002;
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const char* const signs[] = {"", "", "-", "+"};
  const char* const letters[] = {"E", "e"};
  const char* const exponent_signs[] = {"", "-", "+"};
  for (int i = 0; i < 40000; ++i) {
    const int len = static_cast<int>(rng() % 22);
    std::string digits;
    for (int k = 0; k < len; ++k) digits.push_back(static_cast<char>('0' + (k == 0 && rng() % 3 ? 1 + rng() % 9 : rng() % 10)));
    std::string text = signs[rng() % 4];
    const int frac = static_cast<int>(rng() % (len + 1));
    text += digits.substr(0, static_cast<std::size_t>(len - frac));
    if (frac > 0 || rng() % 4 == 0) text += "," + digits.substr(static_cast<std::size_t>(len - frac));
    if (rng() % 2) {
      text += letters[rng() % 2];
      text += exponent_signs[rng() % 3];
      const int exponent_digits = static_cast<int>(rng() % 5);
      for (int k = 0; k < exponent_digits; ++k) text.push_back(static_cast<char>('0' + rng() % 10));
    }
    const std::optional<Ext80> short_path = convert_with(text, ',');
    const std::optional<Ext80> general = convert_with(" " + text, ',');
    ASSERT_EQ(short_path.has_value(), general.has_value()) << text;
    if (general.has_value()) {
      ASSERT_EQ(*short_path, *general) << text;
    }
  }
}

// What a command keeps of an operand: the stored double's bits, the failure's
// class and the floating-point record afterwards.
struct Stored {
  std::uint64_t bits = 0;
  std::string failure;
  unsigned status = 0;
  friend bool operator==(const Stored&, const Stored&) = default;
};

template <typename Store>
Stored stored_by(Store store, const std::string& text) {
  calc::fp_reset();
  calc::fp_note(calc::kFlagUnderflow);  // a condition left by an earlier step
  Stored out;
  try {
    out.bits = std::bit_cast<std::uint64_t>(store(text));
  } catch (const calc::Exception& e) {
    out.failure = e.class_name();
  }
  out.status = calc::fp_state().status;
  return out;
}

// StoreOperand goes from the text to the double in one step where it can; it
// must keep exactly what the two steps StrToFloat and StoreDouble keep: the
// double, the failure, the floating-point record. The rows hold the edges of
// its short path (a scaling of 10^31 and 10^511 either way and one step
// beyond each, nineteen and twenty digits, zeros, signs), the ends of the
// double's normal range and the overflow of the store.
TEST(StoreOperand, KeepsWhatStrToFloatAndStoreDoubleKeep) {
  const calc::ScopedDecimalSeparator comma(',');
  const auto one_step = [](const std::string& t) { return calc::StoreOperand(t); };
  const auto two_steps = [](const std::string& t) { return calc::StoreDouble(calc::StrToFloat(t)); };
  const std::vector<std::string> rows = {
      "12,5", "0,1", "-0,1", "3", "-0", "+0,000", "-,", ",5", "1E-31", "1E-32", "1E31", "1E32",
      "9999999999999999999E31", "9999999999999999999E-31", "0,0000000000000000000000000000001",
      "99999999999999999999", "1234567890123456789", "0,30000000000000004", "9007199254740993",
      "1,7976931348623157E308", "1,7976931348623159E308", "1E309", "-1E309", "4,9E-324", "2E-324",
      "1E-400", "abc", "", "1,2,3", " 12,5", "1E", "1E1000", "0,5E-0", "123E+4",
      "1E511", "1E-511", "1E512", "1E-512", "9999999999999999999E-511", "1234567890123456789E-500",
      "1,7976931348623158E308", "1,797693134862315807E308", "1,797693134862315808E308", "17976931348623157E292",
      "2,2250738585072014E-308", "2,2250738585072011E-308", "2,225073858507201E-308", "1E-307", "-1E-320",
  };
  for (const std::string& text : rows) {
    EXPECT_EQ(stored_by(one_step, text), stored_by(two_steps, text)) << text;
  }
  const std::uint64_t seed = 0x5EED0003;
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  // A sign or none, then 1 to 20 digits with the separator somewhere.
  const auto random_decimal = [&rng] {
    const int len = 1 + static_cast<int>(rng() % 20);
    std::string digits;
    for (int k = 0; k < len; ++k) digits.push_back(static_cast<char>('0' + rng() % 10));
    const int frac = static_cast<int>(rng() % (len + 1));
    std::string text = rng() % 2 ? "-" : "";
    return text + digits.substr(0, static_cast<std::size_t>(len - frac)) + "," +
           digits.substr(static_cast<std::size_t>(len - frac));
  };
  for (int i = 0; i < 100000; ++i) {
    std::string text = random_decimal();
    if (rng() % 3 == 0) text += "E" + std::to_string(static_cast<int>(rng() % 80) - 40);
    ASSERT_EQ(stored_by(one_step, text), stored_by(two_steps, text)) << text;
  }
  // Two steps of scaling, up to the double's ends and past the short path's
  // last scaling.
  for (int i = 0; i < 100000; ++i) {
    std::string text = random_decimal();
    int exponent;
    switch (rng() % 3) {
      case 0: exponent = 290 + static_cast<int>(rng() % 40); break;   // the top
      case 1: exponent = -345 + static_cast<int>(rng() % 50); break;  // the bottom
      default: exponent = static_cast<int>(rng() % 1100) - 550; break;
    }
    text += "E" + std::to_string(exponent);
    ASSERT_EQ(stored_by(one_step, text), stored_by(two_steps, text)) << text;
  }
}

// Random texts over the whole range against the value rules computed exactly.
TEST(Convert, AgreesWithExactValueRules) {
  const std::uint64_t seed = 0x5EED0001;
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
#if defined(RECHNER_LONG_CHECKS)
  const int kCases = 2000000;
#else
  const int kCases = 40000;
#endif
  for (int i = 0; i < kCases; ++i) {
    const int len = 1 + static_cast<int>(rng() % (i % 10 == 0 ? 60 : 25));
    std::string digits;
    for (int k = 0; k < len; ++k) digits.push_back(static_cast<char>('0' + rng() % 10));
    const int frac = static_cast<int>(rng() % (len + 1));
    int exponent;
    switch (rng() % 4) {
      case 0: exponent = static_cast<int>(rng() % 9999) - 4999; break;       // anywhere
      case 1: exponent = 4900 + static_cast<int>(rng() % 100); break;        // near the top
      case 2: exponent = -4999 + static_cast<int>(rng() % 100); break;       // near the bottom
      default: exponent = static_cast<int>(rng() % 700) - 350; break;        // the double range
    }
    const bool negative = (rng() & 1) != 0;
    std::string text = negative ? "-" : "";
    text += digits.substr(0, static_cast<std::size_t>(len - frac)) + "," + digits.substr(static_cast<std::size_t>(len - frac));
    text += "E" + std::to_string(exponent);
    const calc_test::OracleConverted expected = oracle_convert(digits, exponent - frac, negative);
    const std::optional<Ext80> value = convert_with(text, ',');
    if (expected.out_of_range) {
      ASSERT_FALSE(value.has_value()) << text;
    } else {
      ASSERT_TRUE(value.has_value()) << text;
      ASSERT_EQ(*value, expected.value) << text;
    }
  }
}

TEST(StrToFloat, UsesTheSeparatorInForceAtEachCall) {
  const calc::ScopedDecimalSeparator comma(',');
  EXPECT_EQ(calc::StrToFloat("12,5"), exact(12.5));
  EXPECT_THROW(calc::StrToFloat("12.5"), calc::EConvertError);
  calc::set_decimal_separator('.');
  EXPECT_EQ(calc::StrToFloat("12.5"), exact(12.5));
  EXPECT_THROW(calc::StrToFloat("12,5"), calc::EConvertError);
}

TEST(StrToFloat, OverflowInsideIsAConversionFailureAndLeavesNoFlags) {
  const calc::ScopedDecimalSeparator comma(',');
  calc::fp_reset();
  EXPECT_THROW(calc::StrToFloat("1E4933"), calc::EConvertError);
  EXPECT_EQ(calc::fp_state().control_word, 0x1332);
  EXPECT_EQ(calc::fp_state().status, 0u);
  // An inexact conversion leaves no flag behind either.
  EXPECT_EQ(calc::StrToFloat("0,1"), ext_normal(false, -4, 0xCCCCCCCCCCCCCCCDull));
  EXPECT_EQ(calc::fp_state().status, 0u);
}

}  // namespace
