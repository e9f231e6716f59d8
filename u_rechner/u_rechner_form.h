// The form description of the calculator window: its stored properties and
// those of its twelve controls, in the order they are created. Positions are
// in pixels at 96 pixels per inch, relative to the client area's top left
// corner; the window's own are those of its outer frame on the screen.
#pragma once

#include "form_description.h"
#include "u_rechner.h"

namespace rechner {

// A form description names a handler of the window's class; the frame calls
// it on the form the description built.
template <void (TForm1::*Handler)(QObject*)>
void on(frame::TForm& form, QObject* sender) {
  (static_cast<TForm1&>(form).*Handler)(sender);
}

// The nearest to the classic 8-point system sans serif that every Debian
// desktop has (fonts-dejavu-core): 11 pixels high, 13 pixels to the line.
inline constexpr std::string_view kFontFamily = "DejaVu Sans";

inline constexpr frame::FontDescription kTitleFont{kFontFamily, -16, /*bold=*/true, /*black=*/true};

// The last column is what a screen reader says for the control: the edit
// fields show no caption of their own, and signs such as "*" or " = " read
// badly aloud. The title speaks its own text. The operator label is named
// for its role; the sign it shows is its text.
using frame::ControlKind;
// clang-format off
inline constexpr frame::ControlDescription kControls[] = {
   // name      kind                  left top  width height text                  font         tab click                         accessible name
  {"LTitel",    ControlKind::kLabel,  144,  32,  130,    20, "Taschenrechner",     &kTitleFont, -1, nullptr,                      ""},
  {"LOpz",      ControlKind::kLabel,  128,  80,    3,    13, "",                   nullptr,     -1, nullptr,                      "Rechenzeichen"},
  {"LGleich",   ControlKind::kLabel,  280,  80,   12,    13, " = ",                nullptr,     -1, nullptr,                      "ist gleich"},
  {"EZ1",       ControlKind::kEdit,    24,  80,   89,    21, "",                   nullptr,      0, nullptr,                      "Erster Operand"},
  {"EZ2",       ControlKind::kEdit,   168,  80,   89,    21, "",                   nullptr,      1, nullptr,                      "Zweiter Operand"},
  {"EErg",      ControlKind::kEdit,   312,  80,   89,    21, "",                   nullptr,      2, nullptr,                      "Ergebnis"},
  {"BPlus",     ControlKind::kButton,  48, 128,   75,    25, "+",                  nullptr,      3, &on<&TForm1::BPlusClick>,     "Plus"},
  {"BMinus",    ControlKind::kButton, 128, 128,   75,    25, "-",                  nullptr,      4, &on<&TForm1::BMinusClick>,    "Minus"},
  {"BMal",      ControlKind::kButton, 208, 128,   75,    25, "*",                  nullptr,      5, &on<&TForm1::BMalClick>,      "Mal"},
  {"BDurch",    ControlKind::kButton, 288, 128,   75,    25, "/",                  nullptr,      6, &on<&TForm1::BDurchClick>,    "Durch"},
  {"BLoeschen", ControlKind::kButton,  64, 216,  139,    25, "Alles l\u00f6schen", nullptr,      7, &on<&TForm1::BLoeschenClick>, "Alles l\u00f6schen"},
  {"BEnde",     ControlKind::kButton, 208, 216,  137,    25, "Rechnungen beenden", nullptr,      8, &on<&TForm1::BEndeClick>,     "Rechnungen beenden"},
};
// clang-format on

inline constexpr frame::FormDescription kForm1{
    .left = 467,
    .top = 133,
    .width = 435,
    .height = 300,
    .caption = "Taschenrechner",
    .font = {kFontFamily, -11},
    .pixels_per_inch = 96,
    .text_height = 13,
    .controls = kControls,
};

}  // namespace rechner
