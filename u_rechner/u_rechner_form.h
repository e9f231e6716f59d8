// The form description of the calculator window: its stored properties and
// those of its twelve controls, in the order TForm1 creates them. Positions
// are in pixels at 96 pixels per inch, relative to the client area's top left
// corner; the window's own are those of its outer frame on the screen.
#pragma once

#include "frame/widgets/form_description.h"

namespace u_rechner {

// The nearest to the classic 8-point system sans serif that every Debian
// desktop has (fonts-dejavu-core): 11 pixels high, 13 pixels to the line.
inline constexpr std::string_view kFontFamily = "DejaVu Sans";

inline constexpr frame::FontDescription kTitleFont{kFontFamily, -16, /*bold=*/true, /*black=*/true};

inline constexpr frame::FormDescription kForm1{
    .left = 467,
    .top = 133,
    .width = 435,
    .height = 300,
    .caption = "Taschenrechner",
    .font = {kFontFamily, -11},
    .pixels_per_inch = 96,
    .text_height = 13,
};

// The last column is what a screen reader says for the control: the edit
// fields show no caption of their own, and signs such as "*" or " = " read
// badly aloud. The title speaks its own text. The operator label is named
// for its role; TForm1 adds the sign it shows, in words.
// clang-format off
inline constexpr frame::ControlDescription
  // variable   name         left top  width height text                  font         tab  accessible name
  kLTitel   {"LTitel",     144,  32,  130,    20, "Taschenrechner",     &kTitleFont, -1, ""},
  kLOpz     {"LOpz",       128,  80,    3,    13, "",                   nullptr,     -1, "Rechenzeichen"},
  kLGleich  {"LGleich",    280,  80,   12,    13, " = ",                nullptr,     -1, "ist gleich"},
  kEZ1      {"EZ1",         24,  80,   89,    21, "",                   nullptr,      0, "Erster Operand"},
  kEZ2      {"EZ2",        168,  80,   89,    21, "",                   nullptr,      1, "Zweiter Operand"},
  kEErg     {"EErg",       312,  80,   89,    21, "",                   nullptr,      2, "Ergebnis"},
  kBPlus    {"BPlus",       48, 128,   75,    25, "+",                  nullptr,      3, "Plus"},
  kBMinus   {"BMinus",     128, 128,   75,    25, "-",                  nullptr,      4, "Minus"},
  kBMal     {"BMal",       208, 128,   75,    25, "*",                  nullptr,      5, "Mal"},
  kBDurch   {"BDurch",     288, 128,   75,    25, "/",                  nullptr,      6, "Durch"},
  kBLoeschen{"BLoeschen",   64, 216,  139,    25, "Alles l\u00f6schen", nullptr,      7, "Alles l\u00f6schen"},
  kBEnde    {"BEnde",      208, 216,  137,    25, "Rechnungen beenden", nullptr,      8, "Rechnungen beenden"};
// clang-format on

// The buttons that write an operator sign, for naming the sign aloud.
inline constexpr const frame::ControlDescription* kOperatorButtons[] = {&kBPlus, &kBMinus, &kBMal, &kBDurch};

}  // namespace u_rechner
