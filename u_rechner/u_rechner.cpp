#include "u_rechner/u_rechner.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>

#include "calc/errors.h"
#include "calc/separator.h"
#include "frame/process/application.h"
#include "frame/widgets/announcement.h"
#include "frame/widgets/dialogs.h"
#include "u_rechner/failures.h"
#include "u_rechner/u_rechner_form.h"
#include "u_rechner/u_rechner_texts.h"

namespace u_rechner {
namespace {

// How a screen reader speaks an operator sign: by the name of the button
// that writes it, so " * " is "Mal" rather than "Stern". The cleared sign
// says nothing.
QString spoken_sign(const QString& sign) {
  const QString bare = sign.trimmed();
  if (bare.isEmpty()) return {};
  for (const frame::ControlDescription* button : kOperatorButtons) {
    if (QString::fromUtf8(button->text) == bare) return QString::fromUtf8(button->accessible_name);
  }
  return bare;
}

// The result field is written last by every command that writes it; the
// clear command leaves every field blank.
QString result_announcement(const TForm1& window) {
  const auto blank = [](const QString& text) { return text.trimmed().isEmpty(); };
  if (blank(window.EZ1->text()) && blank(window.LOpz->text()) && blank(window.EZ2->text()) &&
      blank(window.EErg->text())) {
    return QString::fromUtf8(kAllClearedAnnouncement);
  }
  return QString::fromUtf8(kEErg.accessible_name) + u' ' + window.EErg->text();
}

}  // namespace

TForm1::TForm1() : TForm1(frame::screen_pixels_per_inch()) {}

TForm1::TForm1(int pixels_per_inch)
    : TForm(kForm1, pixels_per_inch),
      LTitel(add_label(kLTitel)),
      LOpz(add_label(kLOpz)),
      LGleich(add_label(kLGleich)),
      EZ1(add_edit(kEZ1)),
      EZ2(add_edit(kEZ2)),
      EErg(add_edit(kEErg)),
      BPlus(add_button(kBPlus)),
      BMinus(add_button(kBMinus)),
      BMal(add_button(kBMal)),
      BDurch(add_button(kBDurch)),
      BLoeschen(add_button(kBLoeschen)),
      BEnde(add_button(kBEnde)) {
  connect(BPlus, &frame::TButton::clicked, this, &TForm1::BPlusClick);
  connect(BMinus, &frame::TButton::clicked, this, &TForm1::BMinusClick);
  connect(BMal, &frame::TButton::clicked, this, &TForm1::BMalClick);
  connect(BDurch, &frame::TButton::clicked, this, &TForm1::BDurchClick);
  connect(BLoeschen, &frame::TButton::clicked, this, &TForm1::BLoeschenClick);
  connect(BEnde, &frame::TButton::clicked, this, &TForm1::BEndeClick);

  // The keypad's decimal key types the separator the operands are read with,
  // whatever the keyboard layout has on it.
  for (frame::TEdit* operand : {EZ1, EZ2}) {
    operand->set_keypad_separator([] { return QChar::fromLatin1(calc::decimal_separator()); });
  }

  // Operands are read and results written with the user's decimal separator,
  // read again whenever the formats may have changed.
  if (frame::TApplication* app = frame::TApplication::instance()) {
    connect(app, &frame::TApplication::formats_changed, this, [] { load_format_settings(); });
  }
}

void TForm1::BPlusClick() { run(calc::BPlusClick); }
void TForm1::BMinusClick() { run(calc::BMinusClick); }
void TForm1::BMalClick() { run(calc::BMalClick); }
void TForm1::BDurchClick() { run(calc::BDurchClick); }
void TForm1::BLoeschenClick() { run(calc::BLoeschenClick); }
void TForm1::BEndeClick() { run(calc::BEndeClick); }

void TForm1::run(void (*command)(calc::WindowOps&)) {
  try {
    command(*this);
  } catch (const std::exception& failure) {
    show_failure(failure);
  }
}

frame::TEdit* TForm1::edit(calc::EditField field) const {
  switch (field) {
    case calc::EditField::EZ1:
      return EZ1;
    case calc::EditField::EZ2:
      return EZ2;
    case calc::EditField::EErg:
      break;
  }
  return EErg;
}

std::string TForm1::read_text(calc::EditField field) {
  return edit(field)->text().toUtf8().toStdString();
}

void TForm1::write_sign(std::string_view text) {
  const QString value = QString::fromUtf8(text);
  if (LOpz->text() == value) return;
  LOpz->set_caption(value);
  // A screen reader reads a label by its name only, so the name says both
  // what the label is and the sign it shows now.
  const QString sign = spoken_sign(value);
  const QString role = QString::fromUtf8(kLOpz.accessible_name);
  LOpz->setAccessibleName(sign.isEmpty() ? role : role + u' ' + sign);
}

void TForm1::write_text(calc::EditField field, std::string_view text) {
  const QString value = QString::fromUtf8(text);
  frame::TEdit* target = edit(field);
  if (target->text() != value) target->setText(value);
  // The focus stays on the button that was pressed, so a screen reader
  // would not notice the result field change: tell it. Also when the
  // result is the same as before, since the user pressed a button and
  // waits to hear what came of it.
  if (field == calc::EditField::EErg) frame::announce(target, result_announcement(*this));
}

void TForm1::empty_edit(calc::EditField field) {
  // Setting the empty text, unlike QLineEdit::clear(), also drops the field's
  // undo steps: one per character typed or pasted, some 20 bytes each, which
  // would keep a pasted text's memory after the field is emptied.
  edit(field)->setText(QString());
}

void TForm1::focus_edit(calc::EditField field) { edit(field)->enter(); }

void TForm1::show_message(std::string_view text) {
  frame::show_message_form(QCoreApplication::applicationName(), QString::fromUtf8(text),
                           QString::fromUtf8(calc::kMsgOk.text));
}

void TForm1::close_main_window() { close(); }

void load_format_settings() {
  const std::string refused = calc::reload_format_settings();
  if (!refused.empty()) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, refused.c_str());
}

}  // namespace u_rechner
