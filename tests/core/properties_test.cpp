// Properties that hold for every value, checked on random ones: a result
// text reads back to a double with the same text, texts stay within their
// length, and a conversion that succeeds never yields an infinity or a NaN.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "calc/arith.h"
#include "calc/convert.h"
#include "calc/ext80.h"
#include "calc/format.h"
#include "calc/scan.h"
#include "calc/separator.h"
#include "calc/store_double.h"
#include "tests/core/test_support.h"

namespace {

#ifdef RECHNER_LONG_CHECKS
constexpr int kSamples = 20'000'000;
#else
constexpr int kSamples = 300'000;
#endif

constexpr std::uint64_t kSeed = 0x7A5C4E4EC4E11E2Bu;

// A finite double with every exponent equally likely, subnormals and both
// signs included.
double random_finite_double(std::mt19937_64& rng) {
  for (;;) {
    const std::uint64_t bits = rng();
    if (((bits >> 52) & 0x7FF) != 0x7FF) return std::bit_cast<double>(bits);
  }
}

std::string hex_bits(double d) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(d)));
  return buf;
}

class ResultTextProperty : public testing::TestWithParam<char> {};

TEST_P(ResultTextProperty, ReadsBackToTheSameText) {
  const calc::ScopedDecimalSeparator scoped(GetParam());
  std::mt19937_64 rng(kSeed);
  for (int i = 0; i < kSamples; ++i) {
    const double d = random_finite_double(rng);
    const std::string text = calc::FormatResult(d);
    ASSERT_LE(text.size(), calc::kMaxResultLength) << "seed " << kSeed << ", sample " << i << ", " << hex_bits(d);
    double stored = 0;
    ASSERT_NO_THROW(stored = calc::StoreDouble(calc::StrToFloat(text))) << text;
    ASSERT_EQ(calc::FormatResult(stored), text)
        << "seed " << kSeed << ", sample " << i << ", " << hex_bits(d) << " read back as " << hex_bits(stored);
  }
}

// Where the notation and the digit count change: a few units in the last
// place either side of every power of ten a double can come near.
TEST_P(ResultTextProperty, ReadsBackAroundEveryPowerOfTen) {
  const calc::ScopedDecimalSeparator scoped(GetParam());
  for (int k = -323; k <= 308; ++k) {
    const double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);  // subnormal near 1e-323
    double d = p;
    for (int step = 0; step < 4; ++step) d = std::nextafter(d, 0.0);
    for (int step = 0; step < 9; ++step, d = std::nextafter(d, 1e308)) {
      const std::string text = calc::FormatResult(d);
      ASSERT_EQ(calc::FormatResult(calc::StoreDouble(calc::StrToFloat(text))), text) << hex_bits(d);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, ResultTextProperty, testing::Values(',', '.'),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == ',' ? "comma" : "point");
                         });

// Random texts of the accepted form: 1 to 40 digits, the separator anywhere
// or nowhere, an exponent up to the limit or none.
std::string random_operand(std::mt19937_64& rng) {
  std::string s;
  if (rng() % 3 == 0) s.push_back(rng() % 2 ? '-' : '+');
  const int digits = 1 + static_cast<int>(rng() % 40);
  const int separator_at = static_cast<int>(rng() % (digits + 2)) - 1;
  for (int i = 0; i < digits; ++i) {
    if (i == separator_at) s.push_back(',');
    s.push_back(static_cast<char>('0' + rng() % 10));
  }
  if (rng() % 2) {
    s.push_back('E');
    if (rng() % 2) s.push_back('-');
    s += std::to_string(rng() % 5000);
  }
  return s;
}

TEST(ConversionProperty, NeverYieldsInfinityOrNaN) {
  std::mt19937_64 rng(kSeed);
  for (int i = 0; i < kSamples; ++i) {
    const std::string text = random_operand(rng);
    ASSERT_TRUE(calc::scan_operand(text, ',').accepted) << text;
    const std::optional<calc::Ext80> value = calc_test::convert_with(text, ',');
    if (value) {
      ASSERT_TRUE(value->is_finite()) << text;
    }
  }
}

}  // namespace
