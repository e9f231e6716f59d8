#include "calc/commands.h"

#include <string>

#include "calc/arith.h"
#include "calc/convert.h"
#include "calc/errors.h"
#include "calc/format.h"
#include "calc/store_double.h"

namespace calc {
namespace {

// Reads an operand field, converts its text and stores the value as a double.
// The text is handed over untouched: no trimming, no checks of our own.
double read_operand(WindowOps& window, EditField field) {
  const std::string text = window.read_text(field);
  return StoreOperand(text);
}

void arithmetic_command(WindowOps& window, std::string_view sign, Operation op) {
  // The sign goes up first, so a failing operand leaves the new sign beside the
  // old result; the first operand is stored before the second is even read.
  window.write_sign(sign);
  const double a = read_operand(window, EditField::EZ1);
  const double b = read_operand(window, EditField::EZ2);
  if (op == Operation::kDivide && b == 0.0) {  // true for -0.0 too
    window.show_message(kDivisionMessage);
    window.empty_edit(EditField::EZ2);
    window.focus_edit(EditField::EZ2);
    return;
  }
  const double result = StoreDouble(evaluate(op, a, b));
  window.write_text(EditField::EErg, FormatResult(result));
}

}  // namespace

void BPlusClick(WindowOps& window) { arithmetic_command(window, kSignPlus, Operation::kAdd); }
void BMinusClick(WindowOps& window) { arithmetic_command(window, kSignMinus, Operation::kSubtract); }
void BMalClick(WindowOps& window) { arithmetic_command(window, kSignMal, Operation::kMultiply); }
void BDurchClick(WindowOps& window) { arithmetic_command(window, kSignDurch, Operation::kDivide); }

void BLoeschenClick(WindowOps& window) {
  window.write_text(EditField::EZ1, kClearText);
  window.write_sign(kClearText);
  window.write_text(EditField::EZ2, kClearText);
  window.write_text(EditField::EErg, kClearText);
}

void BEndeClick(WindowOps& window) { window.close_main_window(); }

}  // namespace calc
