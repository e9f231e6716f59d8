// The command-line companion's line protocol.
//
// Input line:  OPERAND1 <TAB> OP <TAB> OPERAND2, OP one of + - * /.
// In operands a backslash escapes: \\ backslash, \t tab, \n newline, \xHH any byte.
// Output line, exactly one of:
//   ok <TAB> RESULT
//   error <TAB> CLASS <TAB> MESSAGE      (the failure's message as raised)
//   refused <TAB> MESSAGE                (division by zero refused)
//   invalid <TAB> REASON                 (the input line is malformed)
// Texts in output lines are escaped the same way: \\, \t, \n, and as \xHH
// byte escapes every other control character (C0, DEL and the C1 controls
// U+0080 to U+009F), U+2028 and U+2029, and every byte that is not part of
// well-formed UTF-8, so that every common reader sees one line of UTF-8.
//
//   "12,5\t*\t4"  -> "ok\t50"                       (separator ',')
//   "abc\t+\t1"   -> "error\tEConvertError\t'abc' ist kein gültiger Gleitkommawert"
//   "7\t/\t0"     -> "refused\tUnerlaubte Division durch Null!"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Undoes the escapes; nullopt for a malformed escape.
std::optional<std::string> unescape_field(std::string_view text);
// Escapes backslash, tab, newline, the other control characters, the
// Unicode line ends and malformed UTF-8; appends to `out`.
void append_escaped(std::string_view text, std::string& out);
std::string escape_field(std::string_view text);

// Answers one input line (without its newline) using the process's decimal
// separator setting.
std::string answer_batch_line(std::string_view line);
// The same answer appended to `out`, without a line end.
void append_batch_answer(std::string_view line, std::string& out);

// The outcome of one calculation as the window would show it.
struct Outcome {
  enum Kind { kOk, kError, kRefused } kind;
  std::string text;        // result, failure message or division message
  std::string class_name;  // for kError
};
// Runs the command for `op` ('+', '-', '*', '/') on a substitute window.
Outcome calculate(std::string_view a, char op, std::string_view b);

// The answer to a calculation (from "ok", "error" or "refused" on, without
// a line end), appended to `out`: append_outcome writes the outcome of
// `calculate`; append_calculation takes the command's steps straight on the
// core, without a window or a string per field, and gives the same answer.
// The batch mode uses the latter.
void append_outcome(const Outcome& outcome, std::string& out);
void append_calculation(std::string_view a, char op, std::string_view b, std::string& out);
// Whether `op` is one of the four operators: "+", "-", "*" or "/".
bool is_operator(std::string_view op);

}  // namespace cli
