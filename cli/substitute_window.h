// A window without a screen: the four display fields as strings, and a
// record of the message shown, the focus and the close request. The
// command-line companion and the tests run the commands on it.
#pragma once

#include <string>
#include <string_view>

#include "calc/commands.h"

namespace cli {

class SubstituteWindow : public calc::WindowOps {
 public:
  std::string ez1, lopz, ez2, eerg;
  std::string message;  // the last message shown
  bool message_shown = false;
  bool ez2_focused = false;
  bool close_requested = false;

  std::string read_text(calc::EditField field) override { return std::string(ref(field)); }
  void write_text(calc::EditField field, std::string_view text) override { ref(field).assign(text); }
  void write_sign(std::string_view text) override { lopz.assign(text); }
  void empty_edit(calc::EditField field) override { ref(field).clear(); }
  void focus_edit(calc::EditField field) override { ez2_focused = field == calc::EditField::EZ2; }
  void show_message(std::string_view text) override {
    message.assign(text);
    message_shown = true;
  }
  void close_main_window() override { close_requested = true; }

 private:
  std::string& ref(calc::EditField field) {
    switch (field) {
      case calc::EditField::EZ1: return ez1;
      case calc::EditField::EZ2: return ez2;
      case calc::EditField::EErg: break;
    }
    return eerg;
  }
};

}  // namespace cli
