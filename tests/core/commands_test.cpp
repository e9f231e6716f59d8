// The six commands on a recording window: the order of their steps, what
// they leave in the fields on success, on failure and at the zero guard.
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "calc/commands.h"
#include "calc/errors.h"
#include "calc/float_unit.h"
#include "calc/separator.h"
#include "tests/core/exact_oracle.h"
#include "tests/core/test_support.h"

namespace {

using calc::EditField;

// Gives the names used in the log entries and in failure output. The switch has no default, so a
// compiler that checks enumerations can point out an enumerator without a case; the "?" is left
// for values outside the enumeration.
const char* field_name(EditField f) {
  switch (f) {
    case EditField::EZ1: return "EZ1";
    case EditField::EZ2: return "EZ2";
    case EditField::EErg: return "EErg";
  }
  return "?";
}

// Holds the four display fields (three edit fields and the sign label) and writes down every operation, in order.
class RecordingWindow : public calc::WindowOps {
 public:
  // All three keys must exist from the start: the operations below look fields up with at(), which
  // throws std::out_of_range for a missing key instead of adding it.
  std::map<EditField, std::string> fields{{EditField::EZ1, ""}, {EditField::EZ2, ""}, {EditField::EErg, ""}};
  std::string lopz;
  // The tests compare this list as a whole, so the wording of each entry matters. The brackets
  // around a text make a blank visible: "write EZ1 [ ]" differs from "write EZ1 []".
  std::vector<std::string> log;

  // The entry is made before the text is returned, so a read whose text then fails to convert
  // still counts in the log.
  std::string read_text(EditField f) override {
    log.push_back(std::string("read ") + field_name(f));
    return fields.at(f);
  }
  void write_text(EditField f, std::string_view text) override {
    log.push_back(std::string("write ") + field_name(f) + " [" + std::string(text) + "]");
    fields.at(f) = std::string(text);
  }
  void write_sign(std::string_view text) override {
    log.push_back("write LOpz [" + std::string(text) + "]");
    lopz = std::string(text);
  }
  // Logged under its own word although the field ends up as it would after writing an empty text.
  // That lets the zero guard's test tell emptying a field from writing to it.
  void empty_edit(EditField f) override {
    log.push_back(std::string("empty ") + field_name(f));
    fields.at(f).clear();
  }
  // Focus, message and close change no stored text here; the log entry is their whole effect.
  void focus_edit(EditField f) override { log.push_back(std::string("focus ") + field_name(f)); }
  void show_message(std::string_view text) override { log.push_back("message [" + std::string(text) + "]"); }
  void close_main_window() override { log.push_back("close"); }
};

using Command = void (*)(calc::WindowOps&);

// Ties a command to the text it must put on the sign label, blanks included. The same text serves
// as the expected label and as the operator in a printed row.
struct Op {
  Command run;
  const char* sign;
};
const Op kPlus{calc::BPlusClick, " + "};
const Op kMinus{calc::BMinusClick, " - "};
const Op kMal{calc::BMalClick, " * "};
const Op kDurch{calc::BDurchClick, " / "};

class CommandTest : public testing::Test {
 protected:
  // Clears what an earlier test in the same process may have left in the floating-point state, so
  // that no result or status check depends on the order of the tests.
  void SetUp() override { calc::fp_reset(); }

  // Puts the operand texts in place with an earlier result in EErg.
  RecordingWindow window_with(const std::string& ez1, const std::string& ez2) {
    RecordingWindow w;
    w.fields[EditField::EZ1] = ez1;
    w.fields[EditField::EZ2] = ez2;
    // A leftover sign from an earlier multiplication. For the other three operators it shows that
    // the label was really replaced; for multiplication itself the log entry is the proof.
    w.lopz = " * ";
    // No calculation can produce this word, so finding it afterwards proves that the command
    // stopped before it wrote a result.
    w.fields[EditField::EErg] = "alt";
    return w;
  }

  // The operands below are typed with a comma.
  const calc::ScopedDecimalSeparator separator_{','};
};

// ------------------------------------------------------- successful commands

struct CalcRow {
  // Becomes part of the test's name: it must be unique within the table and consist of letters,
  // digits and underscores, or the test framework rejects it.
  const char* name;
  std::string ez1;
  Op op;
  std::string ez2;
  std::string result;
};

// The test framework prints a row through this operator, as the typed calculation, in place of a
// dump of the object's bytes.
std::ostream& operator<<(std::ostream& os, const CalcRow& r) {
  return os << calc_test::quoted(r.ez1) << r.op.sign << calc_test::quoted(r.ez2);
}

// The product of 1E-160 with itself is 1E-320, but doubles that small lie 2^-1074 apart, about
// 4.94E-324. The nearest one is 2024 steps from zero, roughly 9.99989E-321, so the expected text
// is derived from that stored value and not from the typed numbers.
std::string text_of_2024_subnormal_steps() {
  return calc_test::write_general(calc_test::oracle_decimal_form(std::ldexp(2024.0, -1074)), ',');
}

// Results show at most fifteen significant digits, and the form is chosen after rounding.
// 999999999999999,4 rounds down and stays plain, while 999999999999999,5 rounds up to 1E15 and
// takes an exponent. At the small end 0,0001 is still plain and 1E-5 is not; 0,0001 minus 1E-20
// lies just below that border but rounds back onto it.
const CalcRow kCalcs[] = {
    {"twelve_and_a_half_times_four", "12,5", kMal, "4", "50"},
    {"point_one_plus_point_two", "0,1", kPlus, "0,2", "0,3"},
    {"one_by_three", "1", kDurch, "3", "0,333333333333333"},
    {"two_by_three", "2", kDurch, "3", "0,666666666666667"},
    {"ten_by_three", "10", kDurch, "3", "3,33333333333333"},
    {"minus_five_by_two", "-5", kDurch, "2", "-2,5"},
    {"zero_times_minus_one", "0", kMal, "-1", "0"},
    {"five_minus_five", "5", kMinus, "5", "0"},
    {"zero_by_five", "0", kDurch, "5", "0"},
    // Exactly halfway at the sixteenth digit: away from zero.
    {"ten_pow_14_plus_half", "100000000000000", kPlus, "0,5", "100000000000001"},
    // Just below a midpoint, brought onto it by the eighteen-digit stage.
    {"eight_point_seven_two_by_one_point_eight", "8,72", kDurch, "1,8", "4,84444444444445"},
    {"fifteen_nines_plus_four_tenths", "999999999999999", kPlus, "0,4", "999999999999999"},
    {"fifteen_nines_plus_half", "999999999999999", kPlus, "0,5", "1E15"},
    {"million_times_milliard", "1000000", kMal, "1000000000", "1E15"},
    {"million_times_nine_nines", "1000000", kMal, "999999999", "999999999000000"},
    {"one_by_ten_pow_4", "1", kDurch, "10000", "0,0001"},
    {"one_by_ten_pow_5", "1", kDurch, "100000", "1E-5"},
    {"one_by_eight_thousand", "1", kDurch, "8000", "0,000125"},
    {"just_below_ten_pow_minus_4", "0,0001", kMinus, "1E-20", "0,0001"},
    {"ten_pow_21", "1E21", kPlus, "0", "1E21"},
    {"two_and_a_half_ten_pow_minus_5", "2,5E-5", kMal, "1", "2,5E-5"},
    {"largest_double_plus_zero", "1,7976931348623157E308", kPlus, "0", "1,79769313486232E308"},
    {"underflow_to_zero", "1E-200", kMal, "1E-200", "0"},
    {"underflow_to_subnormal", "1E-160", kMal, "1E-160", text_of_2024_subnormal_steps()},
    // A value between the largest double and the overflow bound stores as the largest double.
    {"just_above_largest_double", "1,7976931348623158E308", kPlus, "0", "1,79769313486232E308"},
    {"blanks_around_operands", "  7 ", kMinus, " 2  ", "5"},
};

class Calculation : public CommandTest, public testing::WithParamInterface<CalcRow> {};

// Comparing the complete log checks the order and also that nothing else happened: a second read,
// a message or a further write would lengthen the list.
TEST_P(Calculation, WritesSignReadsInOrderAndShowsTheResult) {
  const CalcRow& row = GetParam();
  RecordingWindow w = window_with(row.ez1, row.ez2);
  row.op.run(w);
  const std::vector<std::string> want = {std::string("write LOpz [") + row.op.sign + "]", "read EZ1", "read EZ2",
                                         "write EErg [" + row.result + "]"};
  EXPECT_EQ(w.log, want);
  // The operand fields keep the text exactly as typed; the row "  7 " minus " 2  " would reveal a
  // command that writes trimmed text back.
  EXPECT_EQ(w.fields[EditField::EZ1], row.ez1);
  EXPECT_EQ(w.fields[EditField::EZ2], row.ez2);
}

INSTANTIATE_TEST_SUITE_P(Typed, Calculation, testing::ValuesIn(kCalcs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- failures

enum class Failure { kConvert, kOverflow };

// One row for a calculation that must end in an exception. The kind and the full message are both
// checked.
struct FailRow {
  const char* name;
  std::string ez1;
  Op op;
  std::string ez2;
  Failure failure;
  std::string message;
  // 1 when the first operand already fails; 2 when the second operand fails or the result does not
  // fit, since both texts have been read by then.
  int reads;  // how many operand fields were read before the failure
};

std::ostream& operator<<(std::ostream& os, const FailRow& r) {
  return os << calc_test::quoted(r.ez1) << r.op.sign << calc_test::quoted(r.ez2);
}

// The operand is quoted as typed, with its blanks, so an empty field gives two quotes with nothing
// between them.
std::string convert_message(const std::string& operand) { return "'" + operand + "' ist kein gültiger Gleitkommawert"; }
const std::string kOverflowMessage = "Gleitkommaüberlauf";

// The size of an operand decides which failure it causes. The extended format ends near 1.19E4932:
// 1E4932 can still be read and overflows when stored as a double, whose limit is near 1.8E308,
// while 1E4933 cannot be read and counts as no number. In the last row 1E-320 is tiny but not
// zero, so it passes the zero guard and the quotient 5E320 overflows.
const FailRow kFailures[] = {
    {"empty_first_operand", "", kPlus, "", Failure::kConvert, convert_message(""), 1},
    {"blank_first_operand", " ", kMal, "5", Failure::kConvert, convert_message(" "), 1},
    {"blank_second_operand", "5", kMinus, " ", Failure::kConvert, convert_message(" "), 2},
    {"blanks_kept_in_the_message", "  1.5 ", kPlus, "1", Failure::kConvert, convert_message("  1.5 "), 1},
    // The first operand is stored before the second text is read.
    {"first_overflows_second_no_number", "1E400", kPlus, "abc", Failure::kOverflow, kOverflowMessage, 1},
    {"first_no_number_second_overflows", "abc", kMinus, "1E400", Failure::kConvert, convert_message("abc"), 1},
    {"both_no_number_first_reported", "abc", kMal, "xyz", Failure::kConvert, convert_message("abc"), 1},
    // Both operands are stored before the zero guard looks.
    {"no_number_by_zero", "abc", kDurch, "0", Failure::kConvert, convert_message("abc"), 1},
    {"overflow_by_zero", "1E400", kDurch, "0", Failure::kOverflow, kOverflowMessage, 1},
    {"number_by_no_number", "5", kDurch, "abc", Failure::kConvert, convert_message("abc"), 2},
    // Inside the extended range, beyond the double's.
    {"ten_pow_4932_operand", "1E4932", kPlus, "1", Failure::kOverflow, kOverflowMessage, 1},
    {"ten_pow_4933_operand", "1E4933", kPlus, "1", Failure::kConvert, convert_message("1E4933"), 1},
    {"second_operand_overflows", "1", kPlus, "-1E309", Failure::kOverflow, kOverflowMessage, 2},
    // Overflow at the result's store.
    {"ten_pow_308_times_ten", "1E308", kMal, "10", Failure::kOverflow, kOverflowMessage, 2},
    {"ten_pow_308_plus_itself", "1E308", kPlus, "1E308", Failure::kOverflow, kOverflowMessage, 2},
    {"minus_ten_pow_308_minus_itself", "-1E308", kMinus, "1E308", Failure::kOverflow, kOverflowMessage, 2},
    {"five_by_subnormal", "5", kDurch, "1E-320", Failure::kOverflow, kOverflowMessage, 2},
};

class CommandFailure : public CommandTest, public testing::WithParamInterface<FailRow> {};

// A failing command leaves a mixed window: the sign is already the new one, because it is written
// before the first read, while the result is still the old one.
TEST_P(CommandFailure, StopsAtTheFailingStepAndLeavesTheFields) {
  const FailRow& row = GetParam();
  RecordingWindow w = window_with(row.ez1, row.ez2);
  try {
    row.op.run(w);
    // Reached when the command returns normally. FAIL() records the failure and leaves the test,
    // so the checks below do not add misleading follow-up errors.
    FAIL() << "no failure";
  } catch (const calc::EConvertError& e) {
    // The handler that runs shows which kind was thrown, and this compares it with the row. An
    // exception of another type matches neither handler and is reported by the test framework.
    EXPECT_EQ(row.failure, Failure::kConvert) << e.message();
    EXPECT_EQ(e.message(), row.message);
  } catch (const calc::EOverflow& e) {
    EXPECT_EQ(row.failure, Failure::kOverflow) << e.message();
    EXPECT_EQ(e.message(), row.message);
  }
  std::vector<std::string> want = {std::string("write LOpz [") + row.op.sign + "]", "read EZ1"};
  // The expected log ends with the last read: no result is written, no message is shown and no
  // focus moves. Showing the failure to the user is not the command's part.
  if (row.reads == 2) want.push_back("read EZ2");
  EXPECT_EQ(w.log, want);
  EXPECT_EQ(w.fields[EditField::EZ1], row.ez1);
  EXPECT_EQ(w.fields[EditField::EZ2], row.ez2);
  EXPECT_EQ(w.lopz, row.op.sign);
  EXPECT_EQ(w.fields[EditField::EErg], "alt");
}

INSTANTIATE_TEST_SUITE_P(Typed, CommandFailure, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The operand is 1048576 sevens and an "x" that makes it no number. A message built in a buffer of
// fixed size would cut it short and fail the comparison.
TEST_F(CommandTest, LongOperandIsQuotedWhole) {
  const std::string operand = std::string(1 << 20, '7') + "x";
  RecordingWindow w = window_with(operand, "1");
  try {
    calc::BPlusClick(w);
    FAIL() << "no failure";
  } catch (const calc::EConvertError& e) {
    EXPECT_EQ(e.message(), convert_message(operand));
  }
}

// ----------------------------------------------------------- the zero guard

struct ZeroRow {
  const char* name;
  std::string ez1;
  std::string ez2;
};

std::ostream& operator<<(std::ostream& os, const ZeroRow& r) {
  return os << calc_test::quoted(r.ez1) << " / " << calc_test::quoted(r.ez2);
}

// These texts differ in form but all are zero once stored as a double; a separator without digits
// reads as zero too. 1E-400 belongs here because it lies below half the smallest double, whereas
// 1E-320 in the failure table does not.
const ZeroRow kZeros[] = {
    {"zero", "7", "0"},
    {"negative_zero", "7", "-0"},
    {"zero_with_separator", "7", "0,0"},
    {"lone_separator", "7", ","},
    {"negative_lone_separator", "7", "-,"},
    {"zero_with_exponent", "7", "0E5"},
    // Too small for a double: zero after the store.
    {"ten_pow_minus_400", "7", "1E-400"},
    {"zero_by_negative_zero", "0", "-0"},
};

class ZeroGuard : public CommandTest, public testing::WithParamInterface<ZeroRow> {};

// The guard is a refusal, not a failure: no exception leaves the command, so the test needs no
// handler. The message must come first, while the rejected divisor is still in its field.
TEST_P(ZeroGuard, ShowsTheMessageThenEmptiesAndFocusesEZ2) {
  const ZeroRow& row = GetParam();
  RecordingWindow w = window_with(row.ez1, row.ez2);
  calc::BDurchClick(w);
  const std::vector<std::string> want = {"write LOpz [ / ]", "read EZ1", "read EZ2",
                                         "message [Unerlaubte Division durch Null!]", "empty EZ2", "focus EZ2"};
  EXPECT_EQ(w.log, want);
  EXPECT_EQ(w.fields[EditField::EZ2], "");  // empty, not the clear text
  EXPECT_EQ(w.fields[EditField::EZ1], row.ez1);
  EXPECT_EQ(w.lopz, " / ");
  EXPECT_EQ(w.fields[EditField::EErg], "alt");
}

INSTANTIATE_TEST_SUITE_P(Divisors, ZeroGuard, testing::ValuesIn(kZeros),
                         [](const auto& info) { return std::string(info.param.name); });

// Both commands run on one window. 7 times 0 writes "0" over the marker, then 7 plus 0 writes "7";
// a guard that had leaked into either would have emptied EZ2 instead.
TEST_F(CommandTest, ZeroIsNoDivisorOnlyForDivision) {
  RecordingWindow w = window_with("7", "0");
  calc::BMalClick(w);
  EXPECT_EQ(w.fields[EditField::EErg], "0");
  calc::BPlusClick(w);
  EXPECT_EQ(w.fields[EditField::EErg], "7");
}

// -------------------------------------------------------- clear and quit

TEST_F(CommandTest, ClearWritesOneBlankIntoEveryFieldInOrder) {
  RecordingWindow w = window_with("12,5", "4");
  calc::BLoeschenClick(w);
  // The sign label is cleared between the two operands, in the order of the calculation as it is
  // read, and through its own operation.
  const std::vector<std::string> want = {"write EZ1 [ ]", "write LOpz [ ]", "write EZ2 [ ]", "write EErg [ ]"};
  EXPECT_EQ(w.log, want);
  // Covers the three edit fields; the sign label is not in this map and is checked by the log
  // above.
  for (const auto& [field, text] : w.fields) EXPECT_EQ(text, " ") << field_name(field);
}

// Clearing leaves a blank and not an empty text, so the message quotes the blank. The sign changes
// all the same, and EErg keeps the blank that clearing wrote.
TEST_F(CommandTest, AfterClearTheBlankIsNoNumber) {
  RecordingWindow w = window_with("1", "2");
  calc::BLoeschenClick(w);
  try {
    calc::BPlusClick(w);
    FAIL() << "no failure";
  } catch (const calc::EConvertError& e) {
    EXPECT_EQ(e.message(), convert_message(" "));
  }
  EXPECT_EQ(w.lopz, " + ");
  EXPECT_EQ(w.fields[EditField::EErg], " ");
}

// Neither operand is a number, yet nothing is read and nothing fails: quitting must work whatever
// the fields hold.
TEST_F(CommandTest, QuitOnlyAsksTheWindowToClose) {
  RecordingWindow w = window_with("abc", "xyz");
  calc::BEndeClick(w);
  EXPECT_EQ(w.log, std::vector<std::string>{"close"});
}

// ------------------------------------------------------- commands in a row

TEST_F(CommandTest, SecondCommandReplacesSignAndResult) {
  // Neither command changes the operands, so the second one starts from the same 3 and 4: first
  // 12, then -1.
  RecordingWindow w = window_with("3", "4");
  calc::BMalClick(w);
  EXPECT_EQ(w.fields[EditField::EErg], "12");
  calc::BMinusClick(w);
  EXPECT_EQ(w.lopz, " - ");
  EXPECT_EQ(w.fields[EditField::EErg], "-1");
}

// After 3 times 4 the second operand becomes a word. The plus sign is set before the operand is
// read, so the window then shows " + " beside the 12 of the multiplication.
TEST_F(CommandTest, FailedCommandLeavesNewSignBesideOldResult) {
  RecordingWindow w = window_with("3", "4");
  calc::BMalClick(w);
  w.fields[EditField::EZ2] = "vier";
  EXPECT_THROW(calc::BPlusClick(w), calc::EConvertError);
  EXPECT_EQ(w.lopz, " + ");
  EXPECT_EQ(w.fields[EditField::EErg], "12");
}

// An overflow must not leave traces that disturb the next calculation. The test first collects a
// status flag, then provokes the overflow, inspects the state and calculates once more.
TEST_F(CommandTest, OverflowResetsTheFloatingPointStateForTheNextCommand) {
  RecordingWindow w = window_with("1", "3");
  calc::BDurchClick(w);  // inexact: a masked condition collects in the status
  // Secures the starting point: had 1 by 3 left no flag, the zero status checked further down
  // would prove nothing.
  ASSERT_NE(calc::fp_state().status, 0u) << "an inexact store left no flag";
  w.fields[EditField::EZ1] = "1E400";
  EXPECT_THROW(calc::BPlusClick(w), calc::EOverflow);
  EXPECT_EQ(calc::fp_state().control_word, 0x1332);
  // The flag from the division must be gone as well, not just the one from the overflow.
  EXPECT_EQ(calc::fp_state().status, 0u);
  w.fields[EditField::EZ1] = "1";
  w.fields[EditField::EZ2] = "1";
  calc::BPlusClick(w);
  EXPECT_EQ(w.fields[EditField::EErg], "2");
}

// The separator is looked up anew by each command, for reading as well as for writing. After the
// switch to a point "1,5" is refused, while "1.5" plus 1 gives "2.5"; the second operand "1" reads
// the same either way.
TEST_F(CommandTest, ResultUsesTheSeparatorOfTheMoment) {
  RecordingWindow w = window_with("1,5", "1");
  calc::BPlusClick(w);
  EXPECT_EQ(w.fields[EditField::EErg], "2,5");
  calc::set_decimal_separator('.');
  // The old text with a comma is now no number; the new one works.
  EXPECT_THROW(calc::BPlusClick(w), calc::EConvertError);
  w.fields[EditField::EZ1] = "1.5";
  calc::BPlusClick(w);
  EXPECT_EQ(w.fields[EditField::EErg], "2.5");
}

}  // namespace
