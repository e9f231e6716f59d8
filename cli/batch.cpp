#include "batch.h"

#include <cstring>
#include <utility>

#include "arith.h"
#include "commands.h"
#include "convert.h"
#include "errors.h"
#include "format.h"
#include "separator.h"
#include "store_double.h"
#include "substitute_window.h"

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
// are well formed: the C1 controls U+0080 to U+009F (U+0085, next line,
// among them; terminals take others as commands), and U+2028 and U+2029,
// the line and paragraph separators. Some readers take these as line ends,
// Python's str.splitlines among them.
bool escaped_character(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  if (at(i) == 0xC2) return at(i + 1) <= 0x9F;
  return at(i) == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9);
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

// An operand field as the calculation reads it: the field itself when it
// holds no escape (nothing to copy), otherwise its unescaped copy in `store`.
bool operand_text(std::string_view field, std::string& store, std::string_view& text) {
  if (field.find('\\') == std::string_view::npos) {
    text = field;
    return true;
  }
  auto unescaped = unescape_field(field);
  if (!unescaped) return false;
  store = std::move(*unescaped);
  text = store;
  return true;
}

}  // namespace

void append_calculation(std::string_view a, char op, std::string_view b, std::string& out) {
  // The arithmetic command's steps: the first operand read and stored, then
  // the second, the division by zero refused, the operation, the store.
  double result;
  try {
    const double x = StoreDouble(StrToFloat(a));
    const double y = StoreDouble(StrToFloat(b));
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

void append_batch_answer(std::string_view line, std::string& out) {
  const std::size_t tab1 = line.find('\t');
  const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
    out += "invalid\texpected three fields separated by tabs";
    return;
  }
  const std::string_view op = line.substr(tab1 + 1, tab2 - tab1 - 1);
  if (op.size() != 1 || (op[0] != '+' && op[0] != '-' && op[0] != '*' && op[0] != '/')) {
    out += "invalid\toperator must be one of + - * /";
    return;
  }
  std::string a_store;
  std::string b_store;
  std::string_view a;
  std::string_view b;
  // Both fields are checked before either is calculated with.
  const bool a_ok = operand_text(line.substr(0, tab1), a_store, a);
  const bool b_ok = operand_text(line.substr(tab2 + 1), b_store, b);
  if (!a_ok || !b_ok) {
    out += "invalid\tmalformed escape in an operand";
    return;
  }
  append_calculation(a, op[0], b, out);
}

std::string answer_batch_line(std::string_view line) {
  std::string out;
  append_batch_answer(line, out);
  return out;
}

}  // namespace cli
