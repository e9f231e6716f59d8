// The calculator window: TForm1, laid out from its form description, with
// one member per control and one click handler per button. It carries out
// the window operations the six commands work through, on its own controls.
#pragma once

#include "commands.h"
#include "controls.h"
#include "form.h"

namespace rechner {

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
  std::string read_text(calc::Field field) override;
  void write_text(calc::Field field, std::string_view text) override;
  void empty_edit(calc::Field field) override;
  void focus_edit(calc::Field field) override;
  void show_message(std::string_view text) override;
  void close_main_window() override;

 private:
  // Runs a command on this window's fields. This is where a command's
  // failure stops: it is shown in the error box and never unwinds into Qt.
  void run(void (*command)(calc::WindowOps&));
  frame::TEdit* edit(calc::Field field) const;
};

}  // namespace rechner
