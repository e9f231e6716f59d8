// The calculator window: TForm1, laid out from its form description, with
// one member per control and one click handler per button. It carries out
// the window operations the six commands work through, on its own controls.
//
// The names are the classic form designer's, German, with a prefix for the
// kind: T for a class, L for a label, E for an edit field, B for a button
// (and E, too, for a failure class, such as EConvertError).
//   TForm1       the form's class: T + the designer's first form, Form1
//   LTitel       the title label ("Taschenrechner")
//   LOpz         the operator sign: Label Operationszeichen (" + ", " * " ...)
//   LGleich      the " = " label (gleich: equals)
//   EZ1, EZ2     the operands: Eingabe-Zahl 1 and 2 (input number)
//   EErg         the result field: E + Erg, Ergebnis (result)
//   BPlus, BMinus, BMal, BDurch   plus, minus, mal (times), durch (divided by)
//   BLoeschen    "Alles löschen" (clear all; oe for ö)
//   BEnde        "Rechnungen beenden" (end the calculations)
//   BPlusClick   a button's click handler: its name + Click
// And in the core (calc/): StrToFloat reads an operand text as a number
// (string to floating point), StoreDouble rounds it or a result to the
// double it is kept as, FormatResult writes a result as text.
#pragma once

#include "calc/commands.h"
#include "frame/widgets/controls.h"
#include "frame/widgets/form.h"

namespace u_rechner {

class TForm1 : public frame::TForm, public calc::WindowOps {
  Q_OBJECT

 public:
  // For the screen's density, or for another one (a test's).
  TForm1();
  explicit TForm1(int pixels_per_inch);

  // The controls, in the order they are created.
  frame::TLabel* const LTitel;
  frame::TLabel* const LOpz;
  frame::TLabel* const LGleich;
  frame::TEdit* const EZ1;
  frame::TEdit* const EZ2;
  frame::TEdit* const EErg;
  frame::TButton* const BPlus;
  frame::TButton* const BMinus;
  frame::TButton* const BMal;
  frame::TButton* const BDurch;
  frame::TButton* const BLoeschen;
  frame::TButton* const BEnde;

  // The click handlers, each connected to its button's clicked signal.
  void BPlusClick();
  void BMinusClick();
  void BMalClick();
  void BDurchClick();
  void BLoeschenClick();
  void BEndeClick();

  // calc::WindowOps
  std::string read_text(calc::EditField field) override;
  void write_text(calc::EditField field, std::string_view text) override;
  void write_sign(std::string_view text) override;
  void empty_edit(calc::EditField field) override;
  void focus_edit(calc::EditField field) override;
  void show_message(std::string_view text) override;
  void close_main_window() override;

 private:
  // Runs a command on this window's fields. This is where a command's
  // failure stops: it is shown in the error box and never unwinds into Qt.
  void run(void (*command)(calc::WindowOps&));
  frame::TEdit* edit(calc::EditField field) const;
};

// Loads the decimal separator from the user's locale, at the start and
// whenever the application hears that the formats changed. A separator the
// locale gives that cannot serve is replaced by the full stop, and a line
// on standard error says so.
void load_format_settings();

}  // namespace u_rechner
