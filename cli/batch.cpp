#include "batch.h"

#include "commands.h"
#include "errors.h"
#include "substitute_window.h"

namespace calc {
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

std::string escape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      // A carriage return would end the line for readers that take any line
      // ending; written as a byte escape it reads back the same.
      case '\r': out += "\\x0D"; break;
      default: out.push_back(c);
    }
  }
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

std::string answer_batch_line(std::string_view line) {
  const std::size_t tab1 = line.find('\t');
  const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
    return "invalid\texpected three fields separated by tabs";
  }
  const std::string_view op = line.substr(tab1 + 1, tab2 - tab1 - 1);
  if (op.size() != 1 || (op[0] != '+' && op[0] != '-' && op[0] != '*' && op[0] != '/')) {
    return "invalid\toperator must be one of + - * /";
  }
  const auto a = unescape_field(line.substr(0, tab1));
  const auto b = unescape_field(line.substr(tab2 + 1));
  if (!a || !b) return "invalid\tmalformed escape in an operand";

  const Outcome outcome = calculate(*a, op[0], *b);
  switch (outcome.kind) {
    case Outcome::kOk: return "ok\t" + escape_field(outcome.text);
    case Outcome::kRefused: return "refused\t" + escape_field(outcome.text);
    case Outcome::kError: break;
  }
  return "error\t" + outcome.class_name + "\t" + escape_field(outcome.text);
}

}  // namespace calc
