#include "u_rechner.h"

#include <cassert>

#include "application.h"
#include "u_rechner_form.h"

namespace rechner {
namespace {

QString from_utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// How a screen reader speaks an operator sign: by the name of the button
// that writes it, so " * " is "Mal" rather than "Stern". The cleared sign
// says nothing.
QString spoken_sign(const QString& sign) {
  const QString bare = sign.trimmed();
  if (bare.isEmpty()) return {};
  for (const frame::ControlDescription& c : kControls) {
    if (c.kind == frame::ControlKind::kButton && from_utf8(c.text) == bare) return from_utf8(c.accessible_name);
  }
  return bare;
}

}  // namespace

TForm1::TForm1() : TForm1(frame::screen_pixels_per_inch()) {}

TForm1::TForm1(int pixels_per_inch)
    : TForm(kForm1, pixels_per_inch),
      LTitel(control<frame::TLabel>("LTitel")),
      EZ1(control<frame::TEdit>("EZ1")),
      LOpz(control<frame::TLabel>("LOpz")),
      EZ2(control<frame::TEdit>("EZ2")),
      LGleich(control<frame::TLabel>("LGleich")),
      EErg(control<frame::TEdit>("EErg")),
      BPlus(control<frame::TButton>("BPlus")),
      BMinus(control<frame::TButton>("BMinus")),
      BMal(control<frame::TButton>("BMal")),
      BDurch(control<frame::TButton>("BDurch")),
      BLoeschen(control<frame::TButton>("BLoeschen")),
      BEnde(control<frame::TButton>("BEnde")) {
  bind_clicks();
}

// The click handlers: each runs its command on this window's fields. The
// clicked button is not looked at.
void TForm1::BEndeClick(QObject* /*sender*/) { calc::BEndeClick(*this); }
void TForm1::BLoeschenClick(QObject* /*sender*/) { calc::BLoeschenClick(*this); }
void TForm1::BPlusClick(QObject* /*sender*/) { calc::BPlusClick(*this); }
void TForm1::BMinusClick(QObject* /*sender*/) { calc::BMinusClick(*this); }
void TForm1::BMalClick(QObject* /*sender*/) { calc::BMalClick(*this); }
void TForm1::BDurchClick(QObject* /*sender*/) { calc::BDurchClick(*this); }

frame::TEdit* TForm1::edit(calc::Field field) const {
  switch (field) {
    case calc::Field::EZ1:
      return EZ1;
    case calc::Field::EZ2:
      return EZ2;
    case calc::Field::EErg:
      return EErg;
    case calc::Field::LOpz:
      break;
  }
  assert(false && "LOpz is no edit field");
  return nullptr;
}

std::string TForm1::read_text(calc::Field field) {
  return edit(field)->text().toUtf8().toStdString();
}

void TForm1::write_text(calc::Field field, std::string_view text) {
  const QString value = from_utf8(text);
  if (field == calc::Field::LOpz) {
    if (LOpz->text() != value) {
      LOpz->set_caption(value);
      // The label is named for its role; what it currently says goes to
      // the screen reader as its description.
      LOpz->setAccessibleDescription(spoken_sign(value));
    }
    return;
  }
  frame::TEdit* target = edit(field);
  if (target->text() != value) target->setText(value);
}

void TForm1::empty_edit(calc::Field field) { edit(field)->clear(); }

void TForm1::focus_edit(calc::Field field) { edit(field)->enter(); }

void TForm1::show_message(std::string_view text) { frame::TApplication::instance()->show_message(text); }

void TForm1::close_main_window() { close(); }

}  // namespace rechner
