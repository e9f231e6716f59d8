// Fuzzes the command-line companion's line protocol.
//
// Every input is taken as one input line and answered under both decimal
// separators. What must hold for each answer:
// - it is one line for every common reader: no control character but the
//   tab between fields, no DEL, no U+0085, U+2028 or U+2029;
// - a terminal shows it in the order it reads: no bidirectional formatting
//   character (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069);
// - it is "ok", "error", "refused" or "invalid", a tab, and the rest;
// - ok: the result text, 1 to 22 characters of digits, the separator, "-"
//   and "E";
// - error: a class the commands can raise (EConvertError with the operand
//   quoted in its message, or EOverflow with its message) and the message;
// - refused: the division message;
// - invalid: a reason, one field.
// The input as a line, split at its tabs one by one (or, without a tab, at
// its runs of blanks) and its operands unescaped here, must be answered as
// the command answers those operands.
// The input split at its first two bytes into two operands is calculated
// straight on the core as the batch mode does, and must be answered as the
// command on a substitute window answers it.
// The same input is also fed to the batch stream as a file of lines: it
// must answer every line (a carriage return before a line feed belongs to
// the line end) exactly as the line on its own is answered.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "calc/float_unit.h"
#include "calc/separator.h"
#include "cli/batch.h"
#include "cli/batch_stream.h"
#include "cli/cli_texts.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view line, const std::string& answer) {
  std::fprintf(stderr, "batch_fuzzer: %s\nanswer: ", what);
  for (const char c : answer) std::fprintf(stderr, "%02x ", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\ninput (%zu bytes):", line.size());
  for (const char c : line) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Whether `s` starts with a bidirectional formatting character in UTF-8,
// each listed by its code point.
bool is_bidi_control(std::string_view s) {
  constexpr char32_t kControls[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                    0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  for (const char32_t c : kControls) {
    char utf8[4] = {};
    if (c < 0x800) {
      utf8[0] = static_cast<char>(0xC0 | (c >> 6));
      utf8[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8[0] = static_cast<char>(0xE0 | (c >> 12));
      utf8[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    if (starts_with(s, utf8)) return true;
  }
  return false;
}

void check(std::string_view line, char sep) {
  calc::set_decimal_separator(sep);
  const std::string answer = cli::answer_batch_line(line);
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const auto c = static_cast<unsigned char>(answer[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) fail("a control character in the answer", line, answer);
    const std::string_view rest = std::string_view(answer).substr(i);
    if (starts_with(rest, "\xC2\x85") || starts_with(rest, "\xE2\x80\xA8") || starts_with(rest, "\xE2\x80\xA9")) {
      fail("a Unicode line end in the answer", line, answer);
    }
    if ((c == 0xD8 || c == 0xE2) && is_bidi_control(rest)) fail("a bidirectional formatting character in the answer", line, answer);
  }
  const std::string_view a = answer;

  if (starts_with(a, "ok\t")) {
    const std::string_view result = a.substr(3);
    if (result.empty() || result.size() > 22) fail("the result text is empty or longer than 22", line, answer);
    for (const char c : result) {
      if (!(c >= '0' && c <= '9') && c != sep && c != '-' && c != 'E') {
        fail("the result text holds a foreign character", line, answer);
      }
    }
    return;
  }
  if (starts_with(a, "error\t")) {
    const std::string_view rest = a.substr(6);
    if (starts_with(rest, "EOverflow\t")) {
      if (rest.substr(10) != "Gleitkomma\xC3\xBC" "berlauf") fail("EOverflow with a wrong message", line, answer);
      return;
    }
    if (starts_with(rest, "EConvertError\t")) {
      const std::string_view message = rest.substr(14);
      if (!starts_with(message, "'") || !ends_with(message, "' ist kein g\xC3\xBCltiger Gleitkommawert") ||
          message.find('\t') != std::string_view::npos) {
        fail("EConvertError with a wrong message", line, answer);
      }
      return;
    }
    fail("a failure class no command can raise", line, answer);
  }
  if (starts_with(a, "refused\t")) {
    if (a.substr(8) != "Unerlaubte Division durch Null!") fail("refused with a wrong message", line, answer);
    return;
  }
  if (starts_with(a, "invalid\t")) {
    if (a.size() == 8 || a.find('\t', 8) != std::string_view::npos) fail("invalid without one reason", line, answer);
    return;
  }
  fail("the answer starts with none of ok, error, refused, invalid and a tab", line, answer);
}

int memory_file(std::string_view content) {
  const int fd = memfd_create("batch_fuzzer", 0);
  if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
  lseek(fd, 0, SEEK_SET);
  return fd;
}

void check_direct(std::string_view input, char sep) {
  if (input.size() < 2) return;
  calc::set_decimal_separator(sep);
  const char op = "+-*/"[static_cast<unsigned char>(input[0]) % 4];
  const std::size_t split = 2 + static_cast<unsigned char>(input[1]) % (input.size() - 1);
  const std::string_view a = input.substr(2, split - 2);
  const std::string_view b = input.substr(split);
  std::string direct;
  cli::append_calculation(a, op, b, direct);
  std::string reference;
  cli::append_outcome(cli::calculate(a, op, b), reference);
  if (direct != reference) fail("the direct calculation answers otherwise than the command", input, direct);
}

// The line's fields: split at every tab, or, in a line without one, at
// every blank with the empty pieces left out.
std::vector<std::string_view> fields_of(std::string_view line) {
  const char separator = line.find('\t') != std::string_view::npos ? '\t' : ' ';
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(line.find(separator, start), line.size());
    if (separator == '\t' || end > start) fields.push_back(line.substr(start, end - start));
    if (end == line.size()) break;
    start = end + 1;
  }
  return fields;
}

void check_fields(std::string_view line) {
  calc::set_decimal_separator(',');
  std::string expected;
  const std::vector<std::string_view> fields = fields_of(line);
  if (fields.size() != 3) {
    expected = std::string("invalid\t").append(cli::kBatchFieldsExpected);
  } else if (const std::string_view op = fields[1]; op != "+" && op != "-" && op != "*" && op != "/") {
    expected = std::string("invalid\t").append(cli::kBatchUnknownOperator);
  } else {
    const auto a = cli::unescape_field(fields[0]);
    const auto b = cli::unescape_field(fields[2]);
    if (!a || !b) {
      expected = std::string("invalid\t").append(cli::kBatchMalformedEscape);
    } else {
      cli::append_outcome(cli::calculate(*a, op[0], *b), expected);
    }
  }
  const std::string answer = cli::answer_batch_line(line);
  if (answer != expected) fail("the line's fields are read otherwise than one by one", line, answer);
}

void check_stream(std::string_view input) {
  calc::set_decimal_separator(',');
  std::string expected;
  for (std::string_view rest = input; !rest.empty();) {
    const std::size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    if (newline != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    expected += cli::answer_batch_line(line) + "\n";
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
  }
  const int in = memory_file(input);
  const int out = memory_file({});
  if (cli::answer_batch_stream(in, out).kind != cli::BatchStreamResult::kEnd) fail("the stream failed", input, {});
  std::string got(expected.size() + 1, '\0');
  lseek(out, 0, SEEK_SET);
  got.resize(static_cast<std::size_t>(read(out, got.data(), got.size())));
  close(in);
  close(out);
  if (got != expected) fail("the stream answered otherwise than line by line", input, got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  calc::fp_reset();
  check(line, ',');
  check(line, '.');
  check_direct(line, ',');
  check_direct(line, '\\');
  check_fields(line);
  check_stream(line);
  return 0;
}
