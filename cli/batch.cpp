#include "cli/batch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "calc/arith.h"
#include "calc/commands.h"
#include "calc/convert.h"
#include "calc/digits.h"
#include "calc/errors.h"
#include "calc/format.h"
#include "calc/separator.h"
#include "calc/store_double.h"
#include "cli/cli_texts.h"
#include "cli/substitute_window.h"

namespace cli {

// The line protocol speaks the core's terms throughout.
using namespace calc;

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> unescape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out.push_back('\\'); break;
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'x': {
        const int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void append_byte_escape(unsigned char c, std::string& out) {
  out += "\\x";
  out.push_back(kHexDigits[c >> 4]);
  out.push_back(kHexDigits[c & 0xF]);
}

// The length of the well-formed UTF-8 sequence of a character from U+0080
// up that starts at text[i], or 0 when none starts there: a stray
// continuation byte, a lead byte without its continuations, an overlong
// form, a surrogate, or a value beyond U+10FFFF.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  unsigned char low = 0x80;   // the second byte's range, narrowed where the
  unsigned char high = 0xBF;  // lead byte alone would allow a bad value
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // U+D800 to U+DFFF, the surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return length;
}

// Characters from U+0080 up that are written as byte escapes although they
// are well formed (the caller has checked that a whole character starts at
// text[i]):
// - the C1 controls U+0080 to U+009F (U+0085, next line, among them;
//   terminals take others as commands);
// - U+2028 and U+2029, the line and paragraph separators. Some readers take
//   these as line ends, Python's str.splitlines among them;
// - the bidirectional formatting characters: U+061C, U+200E and U+200F (the
//   marks), U+202A to U+202E (embeddings and overrides), U+2066 to U+2069
//   (isolates). A terminal that lays out text in both directions would
//   reorder what stands around them, so that a message shows other than it
//   reads: an operand "\u202E21" would show as 12.
bool escaped_character(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  switch (at(i)) {
    case 0xC2: return at(i + 1) <= 0x9F;
    case 0xD8: return at(i + 1) == 0x9C;  // U+061C
    case 0xE2: break;
    default: return false;
  }
  const unsigned char third = at(i + 2);
  if (at(i + 1) == 0x80) {
    return third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE);  // U+200E-F, U+2028-202E
  }
  return at(i + 1) == 0x81 && third >= 0xA6 && third <= 0xA9;  // U+2066-2069
}

}  // namespace

void append_escaped(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      default:
        if (c < 0x80) {
          // Every other control character (carriage return, form feed, NUL,
          // escape, the separators 0x1C to 0x1F, DEL) as a byte escape, so
          // that no reader sees a line end or a terminal command inside an
          // answer.
          append_byte_escape(c, out);
          break;
        }
        // A byte that begins no well-formed character is escaped alone, so
        // that a reader that decodes UTF-8 can read every answer.
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) {
          append_byte_escape(c, out);
          break;
        }
        const bool escaped = escaped_character(text, i);
        for (std::size_t k = 0; k < length; ++k) {
          const char byte = text[i + k];
          if (escaped) {
            append_byte_escape(static_cast<unsigned char>(byte), out);
          } else {
            out.push_back(byte);
          }
        }
        i += length - 1;
    }
  }
}

std::string escape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(text, out);
  return out;
}

Outcome calculate(std::string_view a, char op, std::string_view b) {
  SubstituteWindow window;
  window.ez1.assign(a);
  window.ez2.assign(b);
  try {
    switch (op) {
      case '+': BPlusClick(window); break;
      case '-': BMinusClick(window); break;
      case '*': BMalClick(window); break;
      default: BDurchClick(window); break;
    }
  } catch (const Exception& e) {
    return Outcome{Outcome::kError, e.message(), e.class_name()};
  }
  if (window.message_shown) return Outcome{Outcome::kRefused, window.message, {}};
  return Outcome{Outcome::kOk, window.eerg, {}};
}

void append_outcome(const Outcome& outcome, std::string& out) {
  switch (outcome.kind) {
    case Outcome::kOk: out += "ok\t"; break;
    case Outcome::kRefused: out += "refused\t"; break;
    case Outcome::kError:
      out += "error\t";
      out += outcome.class_name;
      out += '\t';
      break;
  }
  append_escaped(outcome.text, out);
}

namespace {

Operation operation_of(char op) {
  switch (op) {
    case '+': return Operation::kAdd;
    case '-': return Operation::kSubtract;
    case '*': return Operation::kMultiply;
    default: return Operation::kDivide;
  }
}

// A result text is digits, '-', 'E' and the separator: only a separator
// that needs an escape (a locale's may be any byte) sends it through
// append_escaped.
bool result_needs_escape() {
  const auto c = static_cast<unsigned char>(decimal_separator());
  return c <= 0x20 || c >= 0x7F || c == '\\';
}

}  // namespace

void append_calculation(std::string_view a, char op, std::string_view b, std::string& out) {
  // The arithmetic command's steps: the first operand read and stored, then
  // the second, the division by zero refused, the operation, the store.
  double result;
  try {
    const double x = StoreOperand(a);
    const double y = StoreOperand(b);
    if (op == '/' && y == 0.0) {  // true for -0.0 too
      out += "refused\t";
      append_escaped(kDivisionMessage, out);
      return;
    }
    result = StoreDouble(evaluate(operation_of(op), x, y));
  } catch (const Exception& e) {
    out += "error\t";
    out += e.class_name();
    out += '\t';
    append_escaped(e.message(), out);
    return;
  }
  char answer[3 + kResultBufferSize];
  std::memcpy(answer, "ok\t", 3);
  const std::string_view shown(answer + 3, format_result_into(result, answer + 3));
  if (!result_needs_escape()) {
    out.append(answer, 3 + shown.size());
  } else {
    out += "ok\t";
    append_escaped(shown, out);
  }
}

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The bytes of v equal to c, each marked by its high bit. Exact: a byte's
// low seven bits plus 0x7F set its high bit unless they are zero, without
// a carry into the next byte.
constexpr std::uint64_t bytes_equal(std::uint64_t v, unsigned char c) {
  const std::uint64_t x = v ^ (kEveryByte * c);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// Where a line's field separators are, found in one pass eight bytes at a
// time: the first two tabs, whether there are exactly two, and whether the
// line holds a backslash (an escape somewhere).
struct LineShape {
  std::size_t tab1 = 0;
  std::size_t tab2 = 0;
  int tabs = 0;
  bool escapes = false;
};

LineShape shape_of(std::string_view line) {
  LineShape shape;
  const char* const data = line.data();
  for (std::size_t i = 0; i < line.size(); i += 8) {
    const std::size_t left = line.size() - i;
    // The bytes past the line's end read as zeros, neither tab nor backslash.
    const std::uint64_t word = left >= 8 ? digits::load8(data + i) : digits::load_short(data + i, left);
    if (bytes_equal(word, '\\') != 0) shape.escapes = true;
    for (std::uint64_t tabs = bytes_equal(word, '\t'); tabs != 0; tabs &= tabs - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(tabs)) / 8;
      if (++shape.tabs > 2) return shape;
      (shape.tabs == 1 ? shape.tab1 : shape.tab2) = at;
    }
  }
  return shape;
}

void append_invalid(std::string_view reason, std::string& out) {
  out += "invalid\t";
  out += reason;
}

// A line whose operands hold escapes: both are undone (and checked) before
// either is calculated with.
[[gnu::noinline]] void append_escaped_calculation(std::string_view a, char op, std::string_view b, std::string& out) {
  const std::optional<std::string> a_text = unescape_field(a);
  const std::optional<std::string> b_text = unescape_field(b);
  if (!a_text || !b_text) {
    append_invalid(kBatchMalformedEscape, out);
    return;
  }
  append_calculation(*a_text, op, *b_text, out);
}

void append_fields_answer(std::string_view a, std::string_view op, std::string_view b, bool escapes,
                          std::string& out) {
  if (!is_operator(op)) {
    append_invalid(kBatchUnknownOperator, out);
  } else if (escapes) {
    append_escaped_calculation(a, op[0], b, out);
  } else {
    append_calculation(a, op[0], b, out);
  }
}

// A line without a tab, as people type it ("12,5 * 4"): three fields between
// runs of blanks, blanks at either end left out. A line with tabs reads as
// before, and no number is lost: a number's text holds blanks only before
// and after it, where they change nothing. An operand that needs a blank
// inside writes it as \x20.
[[gnu::noinline]] void append_blank_separated_answer(std::string_view line, bool escapes, std::string& out) {
  std::string_view fields[3];
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(line.find(' ', i), line.size());
    if (count == 3) {
      count = 4;
      break;
    }
    fields[count++] = line.substr(i, end - i);
    i = end;
  }
  if (count != 3) {
    append_invalid(kBatchFieldsExpected, out);
    return;
  }
  append_fields_answer(fields[0], fields[1], fields[2], escapes, out);
}

}  // namespace

bool is_operator(std::string_view op) {
  return op.size() == 1 && (op[0] == '+' || op[0] == '-' || op[0] == '*' || op[0] == '/');
}

void append_batch_answer(std::string_view line, std::string& out) {
  const LineShape shape = shape_of(line);
  if (shape.tabs == 0) {
    append_blank_separated_answer(line, shape.escapes, out);
    return;
  }
  if (shape.tabs != 2) {
    append_invalid(kBatchFieldsExpected, out);
    return;
  }
  append_fields_answer(line.substr(0, shape.tab1), line.substr(shape.tab1 + 1, shape.tab2 - shape.tab1 - 1),
                       line.substr(shape.tab2 + 1), shape.escapes, out);
}

std::string answer_batch_line(std::string_view line) {
  std::string out;
  append_batch_answer(line, out);
  return out;
}

}  // namespace cli
