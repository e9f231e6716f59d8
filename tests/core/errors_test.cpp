// The failure classes and their texts, and the error box's full-stop rule.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "calc/convert.h"
#include "calc/errors.h"
#include "calc/ext80.h"
#include "calc/float_unit.h"
#include "tests/core/test_support.h"

namespace {

// ------------------------------------------------------------ the classes

struct FaultRow {
  // Forms the last part of the generated test name, so it must be unique in the table and hold
  // just letters, digits and underscores.
  const char* name;
  // One status bit, both the argument to raise_float_fault and the key by which resource_for picks
  // the message to compare.
  unsigned flag;
  const char* class_name;
  const char* message;
  int resource;
};

std::ostream& operator<<(std::ostream& os, const FaultRow& r) { return os << r.class_name; }

// The ids do not form one run: the first three count down from 65535, while underflow has 65504.
// Each id and text is checked against the resource constant as well as the raised object.
const FaultRow kFaults[] = {
    {"overflow", calc::kFlagOverflow, "EOverflow", "Gleitkommaüberlauf", 65535},
    {"zero_divide", calc::kFlagDivByZero, "EZeroDivide", "Gleitkommadivision durch Null", 65534},
    {"invalid_op", calc::kFlagInvalid, "EInvalidOp", "Ungültige Gleitkommaoperation", 65533},
    {"underflow", calc::kFlagUnderflow, "EUnderflow", "Gleitkommaunterlauf", 65504},
};

// Matches the whole value, not single bits, so two flags combined would find no case. The result
// points at calc's own constant and is not to be freed.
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
  // Leaves a flag standing beforehand; without it, the zero status expected in the handler could
  // hold even if the raise cleared nothing.
  calc::fp_note(calc::kFlagInexact);
  try {
    calc::raise_float_fault(row.flag);
  } catch (const calc::Exception& e) {
    EXPECT_STREQ(e.class_name(), row.class_name);
    EXPECT_EQ(e.message(), row.message);
    EXPECT_STREQ(e.what(), row.message);
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing. Together the
    // three casts show that a handler for math or external errors takes the fault and one for
    // EConvertError does not.
    EXPECT_NE(dynamic_cast<const calc::EMathError*>(&e), nullptr);
    EXPECT_NE(dynamic_cast<const calc::EExternal*>(&e), nullptr);
    EXPECT_EQ(dynamic_cast<const calc::EConvertError*>(&e), nullptr);
    EXPECT_EQ(calc::fp_state().status, 0u);
    EXPECT_EQ(calc::fp_state().control_word, 0x1332);
    const calc::ResourceString* res = resource_for(row.flag);
    // Must be fatal: it ends the test before the null pointer is dereferenced below.
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->id, row.resource);
    EXPECT_EQ(res->text, row.message);
    // Success leaves from inside the handler, so the failure at the end is reached just when the
    // raise returns normally.
    return;
  }
  FAIL() << "nothing raised";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FloatFault, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FailureClasses, HierarchyAndNames) {
  const calc::EConvertError convert("c");
  const calc::EMathError math("m");
  // Going through base references makes the names come from the object's dynamic type, not from
  // the declared one.
  const calc::Exception& as_base = convert;
  EXPECT_STREQ(as_base.class_name(), "EConvertError");
  EXPECT_EQ(dynamic_cast<const calc::EExternal*>(&as_base), nullptr);
  const calc::Exception& math_base = math;
  EXPECT_STREQ(math_base.class_name(), "EMathError");
  EXPECT_NE(dynamic_cast<const calc::EExternal*>(&math_base), nullptr);
  EXPECT_STREQ(calc::Exception("x").class_name(), "Exception");
  EXPECT_STREQ(calc::EExternal("x").class_name(), "EExternal");
  // The object is a plain EMathError, so the cast down to a more special class has to fail.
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
  // The explicit length 4 covers a, the zero byte, 0xFF and the quote; without it the string would
  // end at the zero byte and hold just "a".
  EXPECT_EQ(calc::invalid_float_error(odd).message(), "'" + odd + "' ist kein gültiger Gleitkommawert");
}

TEST(ConversionFailure, StrToFloatRaisesItForA1MbText) {
  const calc::ScopedDecimalSeparator comma(',');
  // A megabyte of digits: too many for the extended range.
  const std::string text(1 << 20, '9');
  // 2^20 nines stand for nearly 10^1048576, far past the largest extended value of about
  // 1.19E4932. The message must still carry the whole text, uncut.
  try {
    calc::StrToFloat(text);
    // Not fatal, so the second text is still tried when the first raises nothing.
    ADD_FAILURE() << "no failure";
  } catch (const calc::EConvertError& e) {
    EXPECT_EQ(e.message(), "'" + text + "' ist kein gültiger Gleitkommawert");
  }
  try {
    // Fails by its form instead of its range, yet gives the same class and wording.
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

// The last byte decides, compared as unsigned with 0x2E: '7' (0x37) gets a full stop, '!' (0x21)
// and ')' (0x29) do not. Compared as a signed char, 0xBC would be -68 and the umlaut rows would
// fail.
TEST_P(ErrorBoxText, FullStopOnlyAfterBytesAboveIt) {
  EXPECT_EQ(calc::with_full_stop(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxText, testing::ValuesIn(kBoxRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A different rule from with_full_stop, so the two can't be merged: "Null!" gains a full stop
// here, while the error box leaves a final '!' alone.
TEST(LastResortText, FullStopUnlessEmptyOrAlreadyThere) {
  EXPECT_EQ(calc::last_resort_text("abc"), "abc.");
  EXPECT_EQ(calc::last_resort_text("Null!"), "Null!.");
  EXPECT_EQ(calc::last_resort_text("Ende."), "Ende.");
  EXPECT_EQ(calc::last_resort_text(""), "");
}

}  // namespace
