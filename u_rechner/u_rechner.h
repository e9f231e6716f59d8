// The calculator window: TForm1, built from its form description, with one
// field per control. It carries out the window operations the six commands
// work through, on its own controls.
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

  frame::TLabel* const LTitel;
  frame::TEdit* const EZ1;
  frame::TLabel* const LOpz;
  frame::TEdit* const EZ2;
  frame::TLabel* const LGleich;
  frame::TEdit* const EErg;
  frame::TButton* const BPlus;
  frame::TButton* const BMinus;
  frame::TButton* const BMal;
  frame::TButton* const BDurch;
  frame::TButton* const BLoeschen;
  frame::TButton* const BEnde;

  // The click handlers, bound to the buttons by the form description.
  void BEndeClick(QObject* sender);
  void BLoeschenClick(QObject* sender);
  void BPlusClick(QObject* sender);
  void BMinusClick(QObject* sender);
  void BMalClick(QObject* sender);
  void BDurchClick(QObject* sender);

  // calc::WindowOps
  std::string read_text(calc::Field field) override;
  void write_text(calc::Field field, std::string_view text) override;
  void empty_edit(calc::Field field) override;
  void focus_edit(calc::Field field) override;
  void show_message(std::string_view text) override;
  void close_main_window() override;

 private:
  frame::TEdit* edit(calc::Field field) const;
};

}  // namespace rechner
