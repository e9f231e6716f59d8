// The scanner alone: which texts have the accepted form, what it finds in
// them, and where a rejected text stops.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "calc/digits.h"
#include "calc/scan.h"
#include "tests/core/test_support.h"

namespace {

using calc::scan_operand;

struct AcceptedRow {
  const char* name;
  std::string text;
  char separator;
  bool negative;
  std::string_view mantissa;  // elements 3 and 4 as they stand in the text
  std::size_t fraction_digits;
  int exponent;
};

std::ostream& operator<<(std::ostream& os, const AcceptedRow& r) { return os << calc_test::quoted(r.text); }

const AcceptedRow kAccepted[] = {
    {"integer", "3", ',', false, "3", 0, 0},
    {"signed_fraction_exponent_blanks", "  -12,5e3 ", ',', true, "12,5", 1, 3},
    {"plus_sign", "+7", ',', false, "7", 0, 0},
    {"blanks_around", "  5  ", ',', false, "5", 0, 0},
    {"full_stop_separator", "1.5", '.', false, "1.5", 1, 0},
    {"fraction_digits_counted", "0,000123", ',', false, "0,000123", 6, 0},
    // The separator alone is a number: the value zero.
    {"lone_separator", ",", ',', false, ",", 0, 0},
    {"signed_lone_separator", "-,", ',', true, ",", 0, 0},
    {"lone_separator_with_blanks", "  , ", ',', false, ",", 0, 0},
    {"lone_separator_with_exponent", ",E5", ',', false, ",", 0, 5},
    {"no_digit_after_separator", "5,", ',', false, "5,", 0, 0},
    {"no_digit_before_separator", ",5", ',', false, ",5", 1, 0},
    // An exponent letter without digits stands for the exponent zero.
    {"exponent_letter_only", "5E", ',', false, "5", 0, 0},
    {"exponent_letter_and_plus", "5E+", ',', false, "5", 0, 0},
    {"exponent_small_letter_and_minus", "5e-", ',', false, "5", 0, 0},
    {"exponent_negative", "1,5E-3", ',', false, "1,5", 1, -3},
    {"exponent_leading_zeros_do_not_count", "1E" + std::string(60, '0') + "3", ',', false, "1", 0, 3},
    {"exponent_4999", "0E4999", ',', false, "0", 0, 4999},
    {"exponent_minus_4999", "1E-4999", ',', false, "1", 0, -4999},
    {"trailing_blanks_after_exponent", "2e+12   ", ',', false, "2", 0, 12},
};

class ScanAccepted : public testing::TestWithParam<AcceptedRow> {};

TEST_P(ScanAccepted, FindsTheElements) {
  const AcceptedRow& row = GetParam();
  const calc::ScannedOperand s = scan_operand(row.text, row.separator);
  ASSERT_TRUE(s.accepted);
  EXPECT_EQ(s.stop, row.text.size());
  EXPECT_EQ(s.negative, row.negative);
  ASSERT_LE(s.mantissa_begin, s.mantissa_end);
  ASSERT_LE(s.mantissa_end, row.text.size());
  EXPECT_EQ(std::string_view(row.text).substr(s.mantissa_begin, s.mantissa_end - s.mantissa_begin), row.mantissa);
  EXPECT_EQ(s.fraction_digits, row.fraction_digits);
  EXPECT_EQ(s.exponent, row.exponent);
}

INSTANTIATE_TEST_SUITE_P(Forms, ScanAccepted, testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

struct RejectedRow {
  const char* name;
  std::string text;
  char separator;
  std::optional<std::size_t> stop;  // none where the place is not fixed
};

std::ostream& operator<<(std::ostream& os, const RejectedRow& r) { return os << calc_test::quoted(r.text); }

const RejectedRow kRejected[] = {
    // Texts that end before the form has a digit or the separator.
    {"empty", "", ',', 0},
    {"one_blank", " ", ',', 1},
    {"blanks_only", "   ", ',', 3},
    {"sign_alone", "-", ',', 1},
    {"two_signs", "+-5", ',', 1},
    // The form stops at the first byte that cannot stand there.
    {"dollar_after_number", "12,5$xyz", ',', 4},
    {"full_stop_under_comma", "1.5", ',', 1},
    {"grouped_thousands", "1.000", ',', 1},
    {"comma_under_full_stop", "1,5", '.', 1},
    {"second_separator", "1,2,3", ',', 3},
    {"exponent_without_mantissa", "E5", ',', 0},
    {"second_exponent", "1E5E5", ',', 3},
    {"two_exponent_signs", "1E+-5", ',', 3},
    {"separator_in_exponent", "1E5,5", ',', 3},
    {"digit_after_trailing_blank", "1e5 5", ',', 4},
    // Only 0x20 counts as a blank.
    {"tab_before", "\t5", ',', 0},
    {"tab_after", "5\t", ',', 1},
    {"no_break_space_before", "\xA0"
                              "5",
     ',', 0},
    {"blank_after_sign", "- 5", ',', 1},
    {"blank_before_exponent", "5 E3", ',', 2},
    {"blank_after_exponent_letter", "5E 3", ',', 3},
    {"words_inf", "INF", ',', 0},
    {"words_nan", "NAN", ',', 0},
    {"hex_prefix", "0x1A", ',', 1},
    {"dollar_prefixed_hex", "$1A", ',', 0},
    // Exponents from 5000 up fail; where the scanner marks that is its own choice.
    {"exponent_5000", "0E5000", ',', std::nullopt},
    {"exponent_minus_5000", "1E-5000", ',', std::nullopt},
    {"exponent_beyond_any_integer", "1E99999999999999999999", ',', std::nullopt},
};

class ScanRejected : public testing::TestWithParam<RejectedRow> {};

TEST_P(ScanRejected, StopsWhereTheFormBreaks) {
  const RejectedRow& row = GetParam();
  const calc::ScannedOperand s = scan_operand(row.text, row.separator);
  EXPECT_FALSE(s.accepted);
  if (row.stop) {
    EXPECT_EQ(s.stop, *row.stop);
  }
  EXPECT_LE(s.stop, row.text.size());
}

INSTANTIATE_TEST_SUITE_P(Forms, ScanRejected, testing::ValuesIn(kRejected),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scan, LongDigitRunsAreFormNotValue) {
  // Digits are unlimited in the form; the range is the converter's business.
  const std::string text = "0," + std::string(6000, '0') + "1";
  const calc::ScannedOperand s = scan_operand(text, ',');
  ASSERT_TRUE(s.accepted);
  EXPECT_EQ(s.fraction_digits, 6001u);
  EXPECT_EQ(s.mantissa_end - s.mantissa_begin, text.size());
}

TEST(Scan, SeparatorIsWhateverTheSettingHolds) {
  // Any byte can be the separator; it is then no longer something else.
  EXPECT_TRUE(scan_operand("1'5", '\'').accepted);
  EXPECT_FALSE(scan_operand("1,5", '\'').accepted);
  EXPECT_FALSE(scan_operand("1.5", '\'').accepted);
}

// The accepted form, read the plainest way, to compare with the scanner on
// every short text over an alphabet of the characters that matter.
struct ReferenceScan {
  bool accepted = false;
  bool exponent_too_large = false;
  std::size_t stop = 0;
  bool negative = false;
  std::size_t mantissa_begin = 0, mantissa_end = 0, fraction_digits = 0;
  long exponent = 0;
};

ReferenceScan reference_scan(std::string_view t, char sep) {
  ReferenceScan r;
  const std::size_t n = t.size();
  std::size_t i = 0;
  auto digit = [&](std::size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
  while (i < n && t[i] == ' ') ++i;
  if (i < n && (t[i] == '+' || t[i] == '-')) r.negative = t[i++] == '-';
  r.mantissa_begin = i;
  while (digit(i)) ++i;
  bool has_mantissa = i > r.mantissa_begin;
  if (i < n && t[i] == sep) {
    has_mantissa = true;
    ++i;
    while (digit(i)) {
      ++i;
      ++r.fraction_digits;
    }
  }
  r.mantissa_end = i;
  if (!has_mantissa) {
    r.stop = i;
    return r;
  }
  if (i < n && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    bool minus = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) minus = t[i++] == '-';
    while (digit(i)) {
      r.exponent = std::min<long>(r.exponent * 10 + (t[i] - '0'), 100000);
      ++i;
    }
    if (r.exponent > 4999) r.exponent_too_large = true;
    if (minus) r.exponent = -r.exponent;
  }
  while (i < n && t[i] == ' ') ++i;
  r.stop = i;
  r.accepted = i == n && !r.exponent_too_large;
  return r;
}

TEST(Scan, AgreesWithTheFormOnEveryShortText) {
  const char alphabet[] = {' ', '+', '-', '0', '7', ',', '.', 'E', 'e', '\t'};
  constexpr int kSymbols = sizeof alphabet;
  for (int len = 0; len <= 6; ++len) {
    long total = 1;
    for (int k = 0; k < len; ++k) total *= kSymbols;
    std::string text(static_cast<std::size_t>(len), ' ');
    for (long code = 0; code < total; ++code) {
      long c = code;
      for (int k = 0; k < len; ++k, c /= kSymbols) text[static_cast<std::size_t>(k)] = alphabet[c % kSymbols];
      const ReferenceScan want = reference_scan(text, ',');
      const calc::ScannedOperand got = scan_operand(text, ',');
      ASSERT_EQ(got.accepted, want.accepted) << '"' << text << '"';
      if (want.accepted) {
        ASSERT_EQ(got.negative, want.negative) << '"' << text << '"';
        ASSERT_EQ(got.mantissa_begin, want.mantissa_begin) << '"' << text << '"';
        ASSERT_EQ(got.mantissa_end, want.mantissa_end) << '"' << text << '"';
        ASSERT_EQ(got.fraction_digits, want.fraction_digits) << '"' << text << '"';
        ASSERT_EQ(got.exponent, want.exponent) << '"' << text << '"';
      } else if (!want.exponent_too_large) {
        ASSERT_EQ(got.stop, want.stop) << '"' << text << '"';
      }
    }
  }
}

TEST(Scan, ExponentLimitWithAnyNumberOfLeadingZeros) {
  for (const char* value : {"4999", "5000", "04999", "000000000000000000000000005000", "49990", "99999999999"}) {
    for (const char* sign : {"", "+", "-"}) {
      const std::string text = std::string("1E") + sign + value;
      const long magnitude = std::strtol(value, nullptr, 10);
      SCOPED_TRACE(text);
      const calc::ScannedOperand s = scan_operand(text, ',');
      EXPECT_EQ(s.accepted, magnitude <= 4999);
      if (s.accepted) {
        EXPECT_EQ(s.exponent, *sign == '-' ? -magnitude : magnitude);
      }
    }
  }
}

}  // namespace

// The word-at-a-time digit reading the conversion's short path and the
// scan build on: eight bytes are all digits only when each is, whatever the
// byte beside a non-digit (a carry or borrow must not hide it), and a
// short read must see exactly the bytes it is given.
TEST(Digits, AWordIsAllDigitsOnlyWhenEachByteIs) {
  for (int position = 0; position < 8; ++position) {
    for (int b = 0; b < 256; ++b) {
      for (const char around : {'0', '9'}) {
        char bytes[8];
        for (char& c : bytes) c = around;
        bytes[position] = static_cast<char>(b);
        ASSERT_EQ(calc::digits::all_digits(calc::digits::load8(bytes)), calc::digits::is_digit(bytes[position]))
            << "byte " << b << " at " << position;
      }
    }
  }
}

// A word's count of leading digits must stop at the first other byte
// whatever follows it (a borrow or carry from that byte must not reach the
// bytes below), and the digits it counts must read as their value.
TEST(Digits, LeadingDigitsStopAtTheFirstOtherByte) {
  for (int position = 0; position < 8; ++position) {
    for (int b = 0; b < 256; ++b) {
      for (const unsigned char after : {0x00, 0x2F, 0x39, 0x3A, 0xFF}) {
        char bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(i < position ? '1' + i : after);
        bytes[position] = static_cast<char>(b);
        int expected = 0;
        while (expected < 8 && calc::digits::is_digit(bytes[expected])) ++expected;
        const std::uint64_t word = calc::digits::load8(bytes);
        ASSERT_EQ(calc::digits::leading_digits(word), expected) << "byte " << b << " at " << position;
        if (expected > 0) {
          const std::string run(bytes, static_cast<std::size_t>(expected));
          ASSERT_EQ(calc::digits::value_of_leading(word, expected), std::stoul(run)) << run;
        }
      }
    }
  }
}

// Eight digits read at once: every digit in every place, with the largest
// pair values (the intermediate sums are widest there).
TEST(Digits, EightDigitsReadAsTheirValue) {
  std::mt19937_64 rng(0x5EED0008);
  std::vector<std::string> runs = {"00000000", "99999999", "90000000", "00000009", "09090909", "90909090"};
  for (int i = 0; i < 20000; ++i) {
    std::string run(8, '0');
    for (char& c : run) c = static_cast<char>('0' + rng() % 10);
    runs.push_back(run);
  }
  for (const std::string& run : runs) {
    ASSERT_EQ(calc::digits::value8(calc::digits::load8(run.data())), std::stoul(run)) << run;
  }
}

TEST(Digits, ShortLoadReadsOnlyTheBytesGiven) {
  for (std::size_t n = 0; n < 8; ++n) {
    // Exactly n bytes on the heap: a read past them is an error under the
    // address sanitizer.
    const auto bytes = std::make_unique<char[]>(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('1' + i);
    const std::uint64_t word = calc::digits::load_short(bytes.get(), n);
    for (std::size_t i = 0; i < 8; ++i) {
      const auto byte = static_cast<unsigned char>(word >> (8 * i));
      EXPECT_EQ(byte, i < n ? static_cast<unsigned char>('1' + i) : 0) << "n " << n << ", byte " << i;
    }
    EXPECT_EQ(calc::digits::leading_digits(word), static_cast<int>(n));
  }
}
