// What a form description holds: the stored properties of a window and of
// each of its controls. Everything it leaves out takes the control's default.
#pragma once

#include <string_view>

namespace frame {

struct FontDescription {
  std::string_view family;
  int height;  // negative: the characters' pixel height at the form's density
  bool bold = false;
  bool black = false;  // text in black where it reads, rather than the window text colour
};

struct ControlDescription {
  std::string_view name;            // the control's object name
  int left, top, width, height;     // in the client area, at the form's density
  std::string_view text = {};       // caption of a label or button; UTF-8
  const FontDescription* font = nullptr;  // nullptr: the window font
  int tab_order = -1;               // -1: takes no focus
  // What a screen reader calls the control; UTF-8. Empty: its text.
  std::string_view accessible_name = {};
};

struct FormDescription {
  int left, top, width, height;  // outer frame on the screen
  std::string_view caption;
  FontDescription font;
  int pixels_per_inch;  // density the layout was made for
  int text_height;      // height of "0" in the window font at that density
};

}  // namespace frame
