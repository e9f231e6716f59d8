// The failure classes and their texts, the error box's full-stop rule, and
// the decimal separator setting taken from the locale.
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert.h"
#include "errors.h"
#include "ext80.h"
#include "float_unit.h"
#include "separator.h"
#include "test_support.h"

namespace {

// ------------------------------------------------------------ the classes

struct FaultRow {
  const char* name;
  unsigned flag;
  const char* class_name;
  const char* message;
  int resource;
};

std::ostream& operator<<(std::ostream& os, const FaultRow& r) { return os << r.class_name; }

const FaultRow kFaults[] = {
    {"overflow", calc::kFlagOverflow, "EOverflow", "Gleitkommaüberlauf", 65535},
    {"zero_divide", calc::kFlagDivByZero, "EZeroDivide", "Gleitkommadivision durch Null", 65534},
    {"invalid_op", calc::kFlagInvalid, "EInvalidOp", "Ungültige Gleitkommaoperation", 65533},
    {"underflow", calc::kFlagUnderflow, "EUnderflow", "Gleitkommaunterlauf", 65504},
};

const calc::ResourceString* resource_for(unsigned flag) {
  switch (flag) {
    case calc::kFlagOverflow: return &calc::kMsgOverflow;
    case calc::kFlagDivByZero: return &calc::kMsgZeroDivide;
    case calc::kFlagInvalid: return &calc::kMsgInvalidOp;
    case calc::kFlagUnderflow: return &calc::kMsgUnderflow;
  }
  return nullptr;
}

class FloatFault : public testing::TestWithParam<FaultRow> {};

TEST_P(FloatFault, BecomesAMathErrorWithItsTextAfterTheReset) {
  const FaultRow& row = GetParam();
  calc::fp_note(calc::kFlagInexact);
  try {
    calc::raise_float_fault(row.flag);
  } catch (const calc::Exception& e) {
    EXPECT_STREQ(e.class_name(), row.class_name);
    EXPECT_EQ(e.message(), row.message);
    EXPECT_STREQ(e.what(), row.message);
    EXPECT_NE(dynamic_cast<const calc::EMathError*>(&e), nullptr);
    EXPECT_NE(dynamic_cast<const calc::EExternal*>(&e), nullptr);
    EXPECT_EQ(dynamic_cast<const calc::EConvertError*>(&e), nullptr);
    EXPECT_EQ(calc::fp_state().status, 0u);
    EXPECT_EQ(calc::fp_state().control_word, 0x1332);
    const calc::ResourceString* res = resource_for(row.flag);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->id, row.resource);
    EXPECT_EQ(res->text, row.message);
    return;
  }
  FAIL() << "nothing raised";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FloatFault, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FailureClasses, HierarchyAndNames) {
  const calc::EConvertError convert("c");
  const calc::EMathError math("m");
  const calc::Exception& as_base = convert;
  EXPECT_STREQ(as_base.class_name(), "EConvertError");
  EXPECT_EQ(dynamic_cast<const calc::EExternal*>(&as_base), nullptr);
  const calc::Exception& math_base = math;
  EXPECT_STREQ(math_base.class_name(), "EMathError");
  EXPECT_NE(dynamic_cast<const calc::EExternal*>(&math_base), nullptr);
  EXPECT_STREQ(calc::Exception("x").class_name(), "Exception");
  EXPECT_STREQ(calc::EExternal("x").class_name(), "EExternal");
  EXPECT_EQ(dynamic_cast<const calc::EOverflow*>(&math_base), nullptr);
}

TEST(ConversionFailure, QuotesTheTextVerbatim) {
  EXPECT_EQ(calc::kMsgInvalidFloat.id, 65520);
  // A text that looks like a format is data, byte for byte.
  const calc::EConvertError e = calc::invalid_float_error("%s%n%x");
  EXPECT_EQ(e.message(), "'%s%n%x' ist kein gültiger Gleitkommawert");
  EXPECT_STREQ(e.class_name(), "EConvertError");
  EXPECT_EQ(calc::invalid_float_error("").message(), "'' ist kein gültiger Gleitkommawert");
  // Bytes of any value, a zero byte included, pass through.
  const std::string odd("a\0\xFF'", 4);
  EXPECT_EQ(calc::invalid_float_error(odd).message(), "'" + odd + "' ist kein gültiger Gleitkommawert");
}

TEST(ConversionFailure, StrToFloatRaisesItForA1MbText) {
  const calc::ScopedDecimalSeparator comma(',');
  // A megabyte of digits: too many for the extended range.
  const std::string text(1 << 20, '9');
  try {
    calc::StrToFloat(text);
    ADD_FAILURE() << "no failure";
  } catch (const calc::EConvertError& e) {
    EXPECT_EQ(e.message(), "'" + text + "' ist kein gültiger Gleitkommawert");
  }
  try {
    calc::StrToFloat("%s%n%x");
    ADD_FAILURE() << "no failure";
  } catch (const calc::EConvertError& e) {
    EXPECT_EQ(e.message(), "'%s%n%x' ist kein gültiger Gleitkommawert");
  }
}

// -------------------------------------------------------- the error box text

struct BoxRow {
  const char* name;
  std::string message;
  std::string shown;
};

std::ostream& operator<<(std::ostream& os, const BoxRow& r) { return os << calc_test::quoted(r.message); }

const BoxRow kBoxRows[] = {
    {"letter_gets_full_stop", "abc", "abc."},
    {"digit_gets_full_stop", "Fehler 7", "Fehler 7."},
    {"conversion_message", "'abc' ist kein gültiger Gleitkommawert", "'abc' ist kein gültiger Gleitkommawert."},
    {"overflow_message", "Gleitkommaüberlauf", "Gleitkommaüberlauf."},
    {"empty_stays_empty", "", ""},
    {"full_stop_stays", "Ende.", "Ende."},
    {"exclamation_stays", "Unerlaubte Division durch Null!", "Unerlaubte Division durch Null!"},
    {"blank_stays", "x ", "x "},
    {"closing_parenthesis_stays", "(x)", "(x)"},
    {"comma_stays", "a,", "a,"},
    {"hyphen_stays", "a-", "a-"},
    // The byte after the full stop: '/' (0x2F) sorts above it.
    {"slash_gets_full_stop", "a/", "a/."},
    {"quote_stays", "'x'", "'x'"},
    // A byte above 0x7F, as the last byte of a multi-byte character, gets one.
    {"high_byte_gets_full_stop", "Gr\xC3\xBC", "Gr\xC3\xBC."},
    {"cp1252_umlaut_gets_full_stop", "Gr\xFC", "Gr\xFC."},
};

class ErrorBoxText : public testing::TestWithParam<BoxRow> {};

TEST_P(ErrorBoxText, FullStopOnlyAfterBytesAboveIt) {
  EXPECT_EQ(calc::error_box_text(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxText, testing::ValuesIn(kBoxRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LastResortText, FullStopUnlessEmptyOrAlreadyThere) {
  EXPECT_EQ(calc::last_resort_text("abc"), "abc.");
  EXPECT_EQ(calc::last_resort_text("Null!"), "Null!.");
  EXPECT_EQ(calc::last_resort_text("Ende."), "Ende.");
  EXPECT_EQ(calc::last_resort_text(""), "");
}

// ------------------------------------------------------- the separator setting

struct ItemRow {
  const char* name;
  const char* item;
  char separator;
  bool refused;
};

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
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::optional<std::string>> saved_;
  const calc::ScopedDecimalSeparator separator_{calc::decimal_separator()};
};

TEST_F(LocaleEnvironment, ReloadFollowsTheUsersLocale) {
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  calc::reload_format_settings();
  ASSERT_EQ(calc::decimal_separator(), ',') << "is the de_DE.UTF-8 locale generated (tools/install-deps.sh)?";
  setenv("LC_ALL", "C", 1);
  calc::reload_format_settings();
  EXPECT_EQ(calc::decimal_separator(), '.');
  unsetenv("LC_ALL");
  setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  calc::reload_format_settings();
  EXPECT_EQ(calc::decimal_separator(), ',');
}

TEST_F(LocaleEnvironment, UnknownLocaleGivesTheFullStop) {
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
  EXPECT_THROW(calc::StrToFloat("1,5"), calc::EConvertError);
  EXPECT_NO_THROW(calc::StrToFloat("1.5"));
}

}  // namespace
