#include "batch.h"

#include <gtest/gtest.h>

#include <string>

#include "separator.h"

namespace calc {
namespace {

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override { set_decimal_separator(','); }
  void TearDown() override { set_decimal_separator('.'); }
};

struct Row {
  const char* name;
  std::string line;
  std::string answer;
};

class BatchLineTest : public BatchTest, public ::testing::WithParamInterface<Row> {};

TEST_P(BatchLineTest, AnswersTheLine) { EXPECT_EQ(answer_batch_line(GetParam().line), GetParam().answer); }

const Row kRows[] = {
    {"product", "12,5\t*\t4", "ok\t50"},
    {"quotient_with_fifteen_digits", "1\t/\t3", "ok\t0,333333333333333"},
    {"negative_result", "-5\t/\t2", "ok\t-2,5"},
    {"conversion_failure_quotes_first_operand", "abc\t+\tdef", "error\tEConvertError\t'abc' ist kein gültiger Gleitkommawert"},
    {"overflow_at_first_store_before_second_is_read", "1E400\t+\tabc", "error\tEOverflow\tGleitkommaüberlauf"},
    {"overflow_at_result_store", "1E308\t*\t10", "error\tEOverflow\tGleitkommaüberlauf"},
    {"zero_divisor_refused", "7\t/\t-0", "refused\tUnerlaubte Division durch Null!"},
    {"divisor_too_small_for_a_double_is_zero", "5\t/\t1E-400", "refused\tUnerlaubte Division durch Null!"},
    // Escapes in, escapes out: a tab inside an operand must not split the line.
    {"escaped_tab_and_backslash_quoted_back_escaped", "1\\t2\\\\\t+\t1", "error\tEConvertError\t'1\\t2\\\\' ist kein gültiger Gleitkommawert"},
    {"escaped_newline_stays_on_one_line", "\\n\t+\t1", "error\tEConvertError\t'\\n' ist kein gültiger Gleitkommawert"},
    {"carriage_return_quoted_as_byte_escape", "1\\x0D\t+\t1", "error\tEConvertError\t'1\\x0D' ist kein gültiger Gleitkommawert"},
    {"hex_escape_gives_any_byte", "\\x31\\x2C5\t+\t1", "ok\t2,5"},
    {"format_directives_are_plain_text", "%s%n%x\t-\t1", "error\tEConvertError\t'%s%n%x' ist kein gültiger Gleitkommawert"},
    {"empty_operand", "\t+\t1", "error\tEConvertError\t'' ist kein gültiger Gleitkommawert"},
    {"too_few_fields", "1\t+", "invalid\texpected three fields separated by tabs"},
    {"too_many_fields", "1\t+\t2\t3", "invalid\texpected three fields separated by tabs"},
    {"unknown_operator", "1\t%\t2", "invalid\toperator must be one of + - * /"},
    {"operator_of_two_characters", "1\t++\t2", "invalid\toperator must be one of + - * /"},
    {"unknown_escape", "1\\q\t+\t2", "invalid\tmalformed escape in an operand"},
    {"short_hex_escape", "1\t+\t\\x4", "invalid\tmalformed escape in an operand"},
    {"trailing_backslash", "1\t+\t2\\", "invalid\tmalformed escape in an operand"},
};

// A row shows as its input line where the test lists print parameters.
void PrintTo(const Row& row, std::ostream* os) { *os << ::testing::PrintToString(row.line); }

INSTANTIATE_TEST_SUITE_P(Protocol, BatchLineTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(BatchEscape, RoundTripsEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  const std::string escaped = escape_field(all);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  EXPECT_EQ(escaped.find('\t'), std::string::npos);
  EXPECT_EQ(escaped.find('\r'), std::string::npos);
  EXPECT_EQ(unescape_field(escaped), all);
}

TEST_F(BatchTest, MegabyteOperandIsQuotedWhole) {
  const std::string operand(1 << 20, '7');
  const std::string huge = operand + "x";
  const std::string answer = answer_batch_line(huge + "\t+\t1");
  EXPECT_EQ(answer, "error\tEConvertError\t'" + huge + "' ist kein gültiger Gleitkommawert");
}

TEST_F(BatchTest, SeparatorSettingDecidesInputAndOutput) {
  set_decimal_separator('.');
  EXPECT_EQ(answer_batch_line("0.1\t+\t0.2"), "ok\t0.3");
  EXPECT_EQ(answer_batch_line("0,1\t+\t0,2"), "error\tEConvertError\t'0,1' ist kein gültiger Gleitkommawert");
}

}  // namespace
}  // namespace calc
