// The failures that stop a command, and the German texts they carry.
//
// Every failure is an exception of one of these classes. The hierarchy:
//   Exception
//   +- EConvertError          operand text that is no number
//   +- EExternal
//      +- EMathError          (never raised itself)
//         +- EOverflow, EZeroDivide, EInvalidOp, EUnderflow
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace calc {

// A German message text with the number under which the program's string
// resources keep it.
struct ResourceString {
  int id;
  std::string_view text;
};

// The one place of the operand in kMsgInvalidFloat is marked by kOperandMark.
inline constexpr std::string_view kOperandMark = "%s";
inline constexpr ResourceString kMsgInvalidFloat{65520, "'%s' ist kein gültiger Gleitkommawert"};
inline constexpr ResourceString kMsgOverflow{65535, "Gleitkommaüberlauf"};
inline constexpr ResourceString kMsgZeroDivide{65534, "Gleitkommadivision durch Null"};
inline constexpr ResourceString kMsgInvalidOp{65533, "Ungültige Gleitkommaoperation"};
inline constexpr ResourceString kMsgUnderflow{65504, "Gleitkommaunterlauf"};
inline constexpr ResourceString kMsgOk{65404, "OK"};

// Shown by the division command instead of dividing by zero. Not a failure.
inline constexpr std::string_view kDivisionMessage = "Unerlaubte Division durch Null!";

// Said once at start-up when the locale's decimal separator cannot serve:
// the locale's item, shown with \x escapes, stands between the two parts.
inline constexpr std::string_view kSeparatorRefusedBefore = "Das Dezimaltrennzeichen '";
inline constexpr std::string_view kSeparatorRefusedAfter =
    "' der Spracheinstellung taugt nicht (nur ein ASCII-Zeichen, keine Ziffer,"
    " keines von + - * /, kein E oder e, kein Leer- oder Steuerzeichen); es gilt der Punkt.";

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* class_name() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* class_name() const noexcept override { return "EConvertError"; }
};

class EExternal : public Exception {
 public:
  using Exception::Exception;
  const char* class_name() const noexcept override { return "EExternal"; }
};

class EMathError : public EExternal {
 public:
  using EExternal::EExternal;
  const char* class_name() const noexcept override { return "EMathError"; }
};

class EOverflow : public EMathError {
 public:
  using EMathError::EMathError;
  const char* class_name() const noexcept override { return "EOverflow"; }
};

class EZeroDivide : public EMathError {
 public:
  using EMathError::EMathError;
  const char* class_name() const noexcept override { return "EZeroDivide"; }
};

class EInvalidOp : public EMathError {
 public:
  using EMathError::EMathError;
  const char* class_name() const noexcept override { return "EInvalidOp"; }
};

class EUnderflow : public EMathError {
 public:
  using EMathError::EMathError;
  const char* class_name() const noexcept override { return "EUnderflow"; }
};

// The conversion failure for `operand`. The operand is inserted as plain
// text, byte for byte, whatever it holds: it is never read as a format.
EConvertError invalid_float_error(std::string_view operand);

// The failure for a floating-point fault of the given kind (kFlagOverflow,
// kFlagDivByZero, kFlagInvalid or kFlagUnderflow from ext80.h). Resets the
// floating-point state first, as every fault does on its way to the user.
// Only overflow reaches it from a command (at a double store); the other
// three kinds keep their classes and messages all the same, so that every
// fault the control word leaves unmasked has its failure, should a new
// operation ever produce one.
[[noreturn]] void raise_float_fault(unsigned flag);

// A failure message as the error box shows it: a full stop is added when
// the last byte sorts after the full stop (so "abc" -> "abc.", while
// "Null!", "Ende." and "x " stay as they are; "" stays empty).
std::string with_full_stop(std::string_view message);

// The second line of the last-resort box: the message with a full stop
// unless it is empty or already ends with one.
std::string last_resort_text(std::string_view message);

}  // namespace calc
