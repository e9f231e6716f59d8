// The six commands behind the calculator's buttons.
//
// The commands keep no state; they work on the window's display fields
// through WindowOps, so they run the same on the real window, on a test's
// recording window and in the command-line companion. A failure (EConvertError,
// EOverflow) leaves the command at the step where it arises; the caller that
// dispatched the click shows it.
#pragma once

#include <string>
#include <string_view>

namespace calc {

// The window's three edit fields: the operands and the result.
enum class EditField { EZ1, EZ2, EErg };

class WindowOps {
 public:
  virtual ~WindowOps() = default;
  // The field's whole current text (EZ1 or EZ2), exactly as it holds it.
  virtual std::string read_text(EditField field) = 0;
  // Afterwards the field (EErg, EZ1 or EZ2) shows exactly `text`.
  virtual void write_text(EditField field, std::string_view text) = 0;
  // Afterwards the operator sign label, LOpz, shows exactly `text`.
  virtual void write_sign(std::string_view text) = 0;
  // The edit field's text becomes empty (length 0).
  virtual void empty_edit(EditField field) = 0;
  // The edit field receives the keyboard input; entering selects its text.
  virtual void focus_edit(EditField field) = 0;
  // Shows the text in the message dialog; returns once it is dismissed.
  virtual void show_message(std::string_view text) = 0;
  // Asks the main window to close.
  virtual void close_main_window() = 0;
};

// The sign texts the arithmetic commands write into LOpz.
inline constexpr std::string_view kSignPlus = " + ";
inline constexpr std::string_view kSignMinus = " - ";
inline constexpr std::string_view kSignMal = " * ";
inline constexpr std::string_view kSignDurch = " / ";
// What the clear command writes into every display field: one blank.
inline constexpr std::string_view kClearText = " ";

void BPlusClick(WindowOps& window);
void BMinusClick(WindowOps& window);
void BMalClick(WindowOps& window);
void BDurchClick(WindowOps& window);
void BLoeschenClick(WindowOps& window);
void BEndeClick(WindowOps& window);

}  // namespace calc
