#include "cli/batch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "calc/separator.h"
#include "cli/batch_stream.h"

namespace cli {
namespace {

using namespace calc;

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

// The reasons of the "invalid" answers.
const std::string kFieldsExpected =
    "invalid\tdrei Felder erwartet: ZAHL OPERATOR ZAHL, getrennt durch TAB oder Leerzeichen";
const std::string kUnknownOperator = "invalid\tunbekannter Operator, erlaubt sind + - * /";
const std::string kMalformedEscape = "invalid\tfehlerhafte Maskierung mit \\ in einem Operanden";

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
    {"too_few_fields", "1\t+", kFieldsExpected},
    {"too_many_fields", "1\t+\t2\t3", kFieldsExpected},
    {"unknown_operator", "1\t%\t2", kUnknownOperator},
    {"operator_of_two_characters", "1\t++\t2", kUnknownOperator},
    {"unknown_escape", "1\\q\t+\t2", kMalformedEscape},
    {"short_hex_escape", "1\t+\t\\x4", kMalformedEscape},
    {"trailing_backslash", "1\t+\t2\\", kMalformedEscape},
    // A line without a tab may separate its fields by blanks; a line with
    // tabs reads as it always did, blanks in its operands included.
    {"blanks_in_place_of_tabs", "12,5 * 4", "ok\t50"},
    {"runs_of_blanks_and_blanks_at_the_ends", "  1   -  2 ", "ok\t-1"},
    {"blank_separated_with_escapes", "\\x31 / 4", "ok\t0,25"},
    {"blank_separated_quotes_the_field", "abc + 1", "error\tEConvertError\t'abc' ist kein gültiger Gleitkommawert"},
    {"blank_separated_two_fields", "1 +2", kFieldsExpected},
    {"blank_separated_sign_apart_makes_four", "- 1 + 2", kFieldsExpected},
    {"blank_separated_unknown_operator", "1 x 2", kUnknownOperator},
    {"blank_separated_malformed_escape", "1\\q + 2", kMalformedEscape},
    {"empty_line", "", kFieldsExpected},
    {"blanks_only", "   ", kFieldsExpected},
    {"one_tab_and_blanks_are_not_mixed", "1 +\t2", kFieldsExpected},
    {"tab_separated_operand_keeps_its_blanks", "a b\t+\t1", "error\tEConvertError\t'a b' ist kein gültiger Gleitkommawert"},
    {"tab_separated_blank_operator", "1\t \t2", kUnknownOperator},
    // The fields are found eight bytes at a time: separators and escapes
    // on either side of a word's edge, and in a last word shorter than eight.
    {"tabs_at_the_end_of_a_word", "1234567\t+\t2", "ok\t1234569"},
    {"tabs_at_the_start_of_a_word", "12345678\t+\t2", "ok\t12345680"},
    {"operator_across_a_word_edge", "123456\t*\t2", "ok\t246912"},
    {"both_tabs_in_the_second_word", "0,000000001\t+\t1", "ok\t1,000000001"},
    {"third_tab_in_a_short_last_word", "1234567\t+\t12345678\t3", kFieldsExpected},
    {"no_tab_in_sixteen_bytes", "1234567812345678", kFieldsExpected},
    {"escape_in_the_eighth_byte", "1234567\\\t+\t1", kMalformedEscape},
    {"escape_in_the_ninth_byte", "12345678\\x31\t+\t1", "ok\t123456782"},
    {"escape_in_the_last_byte", "1\t+\t1234567890\\", kMalformedEscape},
};

// A row shows as its input line where the test lists print parameters.
void PrintTo(const Row& row, std::ostream* os) { *os << ::testing::PrintToString(row.line); }

INSTANTIATE_TEST_SUITE_P(Protocol, BatchLineTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(BatchEscape, RoundTripsEveryByteWithoutControlsOrLineEnds) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  // The UTF-8 forms of U+0085, U+2028 and U+2029, which some readers take
  // as line ends, and a lead byte of each that is not followed by them.
  all += "\xC2\x85|\xE2\x80\xA8|\xE2\x80\xA9|\xC2\xA0|\xE2\x80\xA6|\xE2";
  const std::string escaped = escape_field(all);
  for (const char c : escaped) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "raw control byte " << static_cast<int>(byte);
  }
  EXPECT_EQ(escaped.find("\xC2\x85"), std::string::npos);
  EXPECT_EQ(escaped.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(escaped.find("\xE2\x80\xA9"), std::string::npos);
  EXPECT_NE(escaped.find("\\xE2\\x80\\xA8"), std::string::npos);
  // Other characters of the same lead bytes pass as they are.
  EXPECT_NE(escaped.find("|\xC2\xA0|\xE2\x80\xA6|"), std::string::npos);
  EXPECT_EQ(unescape_field(escaped), all);
}

struct Utf8Row {
  const char* name;
  std::string text;
  std::string escaped;
};

class Utf8Escape : public ::testing::TestWithParam<Utf8Row> {};

// A row shows as its name where the test lists print parameters.
void PrintTo(const Utf8Row& row, std::ostream* os) { *os << row.name; }

// Every answer decodes as UTF-8: a byte that starts no well-formed character
// is escaped alone, and what follows it is judged afresh. Well-formed
// characters that a reader or a terminal would act on are escaped byte by
// byte.
TEST_P(Utf8Escape, EscapedWhereAReaderWouldStumble) {
  const std::string escaped = escape_field(GetParam().text);
  EXPECT_EQ(escaped, GetParam().escaped);
  EXPECT_EQ(unescape_field(escaped), GetParam().text);
}

const Utf8Row kUtf8Rows[] = {
    {"umlaut_passes", "g\xC3\xBCltig", "g\xC3\xBCltig"},
    {"four_byte_emoji_passes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"last_character_passes", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"stray_continuation", "1\x80" "2", "1\\x802"},
    {"lead_without_continuation", "\xC3(", "\\xC3("},
    {"lead_at_the_end", "a\xE2", "a\\xE2"},
    {"truncated_three_byte_then_ascii", "\xE2\x82x", "\\xE2\\x82x"},
    {"overlong_slash", "\xC0\xAF", "\\xC0\\xAF"},
    {"overlong_three_byte", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
    {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"beyond_the_last_character", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"never_in_utf8", "\xFF\xFE", "\\xFF\\xFE"},
    {"latin1_umlaut", "g\xFCltig", "g\\xFCltig"},
    // The C1 controls, which some terminals obey as the C0 escape's commands.
    {"c1_control_sequence_introducer", "\xC2\x9B" "2J", "\\xC2\\x9B" "2J"},
    {"no_break_space_passes", "\xC2\xA0", "\xC2\xA0"},
    // The bidirectional formatting characters, which make a terminal show
    // the text around them reordered; their neighbours pass.
    {"right_to_left_override", "\xE2\x80\xAE" "12", "\\xE2\\x80\\xAE12"},
    {"embeddings_and_pop", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
     "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD"},
    {"isolates", "1\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
     "1\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9"},
    {"marks", "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F", "\\xD8\\x9C\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},
    {"bidi_neighbours_pass", "\xD8\x9B\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
     "\xD8\x9B\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
};

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Escape, ::testing::ValuesIn(kUtf8Rows),
                         [](const ::testing::TestParamInfo<Utf8Row>& info) { return std::string(info.param.name); });

TEST_F(BatchTest, AnswerToInvalidUtf8DecodesAsUtf8) {
  EXPECT_EQ(answer_batch_line("\\xFF\\xFE\t+\t1"),
            "error\tEConvertError\t'\\xFF\\xFE' ist kein g\xC3\xBCltiger Gleitkommawert");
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

// The stream read from one file and written to another: the reads come in
// blocks of 64 KiB, so lines can straddle them.
class BatchStreamTest : public BatchTest {
 protected:
  std::string run(const std::string& input, BatchStreamResult::Kind expected = BatchStreamResult::kEnd) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    EXPECT_TRUE(in != nullptr && out != nullptr);
    EXPECT_EQ(::write(fileno(in), input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::lseek(fileno(in), 0, SEEK_SET);
    EXPECT_EQ(answer_batch_stream(fileno(in), fileno(out)).kind, expected);
    std::string answers;
    ::lseek(fileno(out), 0, SEEK_SET);
    char block[4096];
    for (ssize_t n; (n = ::read(fileno(out), block, sizeof block)) > 0;) answers.append(block, static_cast<std::size_t>(n));
    std::fclose(in);
    std::fclose(out);
    return answers;
  }
};

TEST_F(BatchStreamTest, CarriageReturnBeforeLineFeedEndsTheLine) {
  EXPECT_EQ(run("1\t+\t2\r\n3\t*\t4\n5\t-\t1"), "ok\t3\nok\t12\nok\t4\n");
  // A carriage return elsewhere belongs to the operand (of two before the
  // line feed one stays); so does one ending the last line, which no line
  // feed follows.
  EXPECT_EQ(run("1\r\t+\t2\n1\t+\t2\r\r\n1\t+\t2\r"),
            "error\tEConvertError\t'1\\x0D' ist kein gültiger Gleitkommawert\n"
            "error\tEConvertError\t'2\\x0D' ist kein gültiger Gleitkommawert\n"
            "error\tEConvertError\t'2\\x0D' ist kein gültiger Gleitkommawert\n");
}

TEST_F(BatchStreamTest, LinesStraddlingReadBlocks) {
  // Leading blanks are part of a valid operand: they shift the line ends
  // onto the block boundary at 65536 bytes.
  const std::string blanks(65536 - 7, ' ');
  EXPECT_EQ(run(blanks + "1\t+\t2\r\n3\t+\t4\n"), "ok\t3\nok\t7\n");      // CR last in a block
  EXPECT_EQ(run(blanks + "1\t+\t20\r\n3\t+\t4\n"), "ok\t21\nok\t7\n");    // LF first in the next
  EXPECT_EQ(run(std::string(200000, ' ') + "1\t+\t1\n"), "ok\t2\n");       // over several blocks
}

TEST_F(BatchStreamTest, OverlongLineAnsweredInvalidAndTheNextRead) {
  const std::string at_limit = std::string(kMaxBatchLine - 5, ' ') + "1\t+\t1";
  const std::string past_limit = " " + at_limit;
  const std::string too_long = "invalid\tZeile länger als 4194304 Bytes\n";
  EXPECT_EQ(run(at_limit + "\r\n" + past_limit + "\n2\t*\t3\n"), "ok\t2\n" + too_long + "ok\t6\n");
  EXPECT_EQ(run("2\t*\t3\n" + past_limit), "ok\t6\n" + too_long);
}

TEST_F(BatchStreamTest, FailedWriteIsReported) {
  std::FILE* in = std::tmpfile();
  ASSERT_NE(in, nullptr);
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "1\t+\t1\n";
  ASSERT_EQ(::write(fileno(in), lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ::lseek(fileno(in), 0, SEEK_SET);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const BatchStreamResult r = answer_batch_stream(fileno(in), full);
  EXPECT_EQ(r.kind, BatchStreamResult::kWriteFailed);
  EXPECT_EQ(r.error, ENOSPC);
  ::close(full);
  std::fclose(in);
}

TEST_F(BatchStreamTest, FailedReadIsReported) {
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  const BatchStreamResult r = answer_batch_stream(directory, STDOUT_FILENO);
  EXPECT_EQ(r.kind, BatchStreamResult::kReadFailed);
  EXPECT_EQ(r.error, EISDIR);
  ::close(directory);
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

using namespace calc;

// The batch mode calculates straight on the core; the command run on a
// substitute window is the reference. Every kind of outcome, under a
// separator that needs no escape and under one that does.
TEST(BatchCalculation, AnswersAsTheCommandOnASubstituteWindow) {
  const char* const operands[] = {"12,5", "4", "0", "-0", "+0,0", "-,", " 7 ", "", " ", "abc", "1,5E", "1E308",
                                  "-1E308", "1,7976931348623157E308", "1,7976931348623158E308", "2E-320", "0,1",
                                  "3", "-7,25", "123456789012345678901234", "9,99999999999999E14", "1\\5",
                                  "1E-5", "0,0001", "1E15"};
  for (const char separator : {',', '\\'}) {
    const ScopedDecimalSeparator scoped(separator);
    for (const char* a : operands) {
      for (const char op : {'+', '-', '*', '/'}) {
        for (const char* b : operands) {
          std::string direct;
          append_calculation(a, op, b, direct);
          std::string reference;
          append_outcome(calculate(a, op, b), reference);
          ASSERT_EQ(direct, reference) << "'" << a << "' " << op << " '" << b << "', separator " << separator;
        }
      }
    }
  }
}

}  // namespace
}  // namespace cli
