// The decimal separator setting: the byte a locale item gives, and the
// setting reloaded from the locale environment.
#include <cstdlib>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/convert.h"
#include "calc/errors.h"
#include "calc/separator.h"
#include "tests/core/test_support.h"

namespace {

// A refused row still names the separator expected, the full stop, so the fallback and the flag
// are checked apart from each other: a null item falls back with `refused` false, an empty one
// with it true.
struct ItemRow {
  const char* name;
  const char* item;
  char separator;
  bool refused;
};

// Prints the name and not the item, because the item may be null and streaming a null char pointer
// is undefined.
std::ostream& operator<<(std::ostream& os, const ItemRow& r) { return os << r.name; }

const ItemRow kItems[] = {
    {"comma", ",", ',', false},
    {"full_stop", ".", '.', false},
    {"other_single_byte", "'", '\'', false},
    {"missing_falls_back_quietly", nullptr, '.', false},
    // Whatever a locale file says: the same refusals as --separator.
    {"two_bytes", ",,", '.', true},
    {"arabic_decimal_separator_utf8", "\xD9\xAB", '.', true},
    {"empty", "", '.', true},
    {"exponent_letter_upper", "E", '.', true},
    {"exponent_letter_lower", "e", '.', true},
    {"digit_zero", "0", '.', true},
    {"digit_nine", "9", '.', true},
    {"plus", "+", '.', true},
    {"minus", "-", '.', true},
    // The operator signs: 1*5 times 2*5 would be written 3*75.
    {"times", "*", '.', true},
    {"divided_by", "/", '.', true},
    {"blank", " ", '.', true},
    {"tab", "\t", '.', true},
    {"delete", "\x7F", '.', true},
    {"latin1_byte", "\xB7", '.', true},
};

class SeparatorFromItem : public testing::TestWithParam<ItemRow> {};

TEST_P(SeparatorFromItem, OneUsableByteOrTheFullStop) {
  const calc::LocaleSeparator chosen = calc::separator_from_locale_item(GetParam().item);
  EXPECT_EQ(chosen.separator, GetParam().separator);
  EXPECT_EQ(chosen.refused, GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(Items, SeparatorFromItem, testing::ValuesIn(kItems),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets locale variables for one test and puts the old values back, and the
// separator setting that the reloads change.
class LocaleEnvironment : public testing::Test {
 protected:
  void SetUp() override {
    // A value inherited from the shell would outrank what a test sets, LC_ALL over LC_NUMERIC over
    // LANG, so each test starts with none of the three. The old text is copied into a string,
    // since a later setenv or unsetenv may invalidate the pointer getenv gave.
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      // saved_ was filled in the order of kNames, so one index serves both. A variable that was
      // absent is removed again, which is not the same as leaving it set to an empty text.
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::optional<std::string>> saved_;
  // Built with the fixture, before SetUp runs, and destroyed after TearDown, so it holds the
  // separator from before the test's first reload.
  const calc::ScopedDecimalSeparator separator_{calc::decimal_separator()};
};

TEST_F(LocaleEnvironment, ReloadFollowsTheUsersLocale) {
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  calc::reload_format_settings();
  // An assertion that ends the test: without the comma here, the later steps would show nothing
  // about switching.
  ASSERT_EQ(calc::decimal_separator(), ',') << "is the de_DE.UTF-8 locale generated (tools/install-deps.sh)?";
  setenv("LC_ALL", "C", 1);
  calc::reload_format_settings();
  EXPECT_EQ(calc::decimal_separator(), '.');
  // LC_ALL has to go first, as it would override LC_NUMERIC and the reload would still see "C".
  unsetenv("LC_ALL");
  setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  calc::reload_format_settings();
  EXPECT_EQ(calc::decimal_separator(), ',');
}

TEST_F(LocaleEnvironment, UnknownLocaleGivesTheFullStop) {
  // Starts from the comma so that the full stop below can only come from the reload.
  calc::set_decimal_separator(',');
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  calc::reload_format_settings();
  EXPECT_EQ(calc::decimal_separator(), '.');
}

TEST_F(LocaleEnvironment, NewSeparatorAppliesFromTheNextConversion) {
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  calc::reload_format_settings();
  EXPECT_NO_THROW(calc::StrToFloat("1,5"));
  setenv("LC_ALL", "C", 1);
  calc::reload_format_settings();
  // The very text accepted three lines up now fails.
  EXPECT_THROW(calc::StrToFloat("1,5"), calc::EConvertError);
  EXPECT_NO_THROW(calc::StrToFloat("1.5"));
}

}  // namespace
