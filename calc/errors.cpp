#include "calc/errors.h"

#include "calc/ext80.h"
#include "calc/float_unit.h"

namespace calc {

EConvertError invalid_float_error(std::string_view operand) {
  // Spliced around the mark, never through a formatting routine: the operand
  // may hold anything, "%s%n" included.
  const std::string_view text = kMsgInvalidFloat.text;
  const std::size_t mark = text.find(kOperandMark);
  std::string message;
  message.reserve(text.size() - kOperandMark.size() + operand.size());
  message.append(text.substr(0, mark));
  message.append(operand);
  message.append(text.substr(mark + kOperandMark.size()));
  return EConvertError(std::move(message));
}

void raise_float_fault(unsigned flag) {
  fp_reset();
  switch (flag) {
    case kFlagOverflow:
      throw EOverflow(std::string(kMsgOverflow.text));
    // No input reaches these: division by zero is refused before dividing,
    // no operand is ever an infinity or a NaN, and underflow is masked.
    case kFlagDivByZero:
      throw EZeroDivide(std::string(kMsgZeroDivide.text));
    case kFlagUnderflow:
      throw EUnderflow(std::string(kMsgUnderflow.text));
    default:
      throw EInvalidOp(std::string(kMsgInvalidOp.text));
  }
}

std::string with_full_stop(std::string_view message) {
  std::string text(message);
  // Compared as an unsigned byte: the last byte of a multi-byte character
  // is above 0x7F and so always gets the full stop.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text.push_back('.');
  }
  return text;
}

std::string last_resort_text(std::string_view message) {
  std::string text(message);
  if (!text.empty() && text.back() != '.') text.push_back('.');
  return text;
}

}  // namespace calc
