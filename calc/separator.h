// The decimal separator setting: one byte, used when operand texts are read
// and when results are written, the same for the whole process.
//
// This file owns it. Its writers: reload_format_settings at start-up and at
// each settings change, and set_decimal_separator for a separator chosen
// outright (the command-line companion's option; ScopedDecimalSeparator).
// Its readers: StrToFloat at each conversion and FormatResult at each result,
// so a change applies from the next operand and the next result on.
#pragma once

#include <string>

namespace calc {

char decimal_separator() noexcept;
void set_decimal_separator(char sep) noexcept;

// Sets the separator for as long as it lives and then puts back the one it
// found, however the scope is left; for tests and tools that need a given
// separator for a while.
class ScopedDecimalSeparator {
 public:
  explicit ScopedDecimalSeparator(char sep) noexcept : saved_(decimal_separator()) { set_decimal_separator(sep); }
  ~ScopedDecimalSeparator() { set_decimal_separator(saved_); }
  ScopedDecimalSeparator(const ScopedDecimalSeparator&) = delete;
  ScopedDecimalSeparator& operator=(const ScopedDecimalSeparator&) = delete;

 private:
  char saved_;
};

// Whether `c` can serve as the decimal separator. A digit, a sign, an
// exponent letter, a blank or a control character would make a number's
// text ambiguous or unreadable ("1E15" would be both 1,15 and 10^15 with
// E; with 0, a quarter would be written "0025" and read back as 25); an
// operator sign would make a result read as a calculation (a product of
// 3*75, two thirds as 0/666666666666667); a byte outside ASCII is no
// character on its own.
bool usable_separator(unsigned char c) noexcept;

// The setting a locale's decimal-point item gives: the item when it is one
// byte that can serve; otherwise the full stop, `refused` telling that the
// locale meant another separator (several bytes such as a multi-byte UTF-8
// character, or a byte that cannot serve, or nothing at all). A missing item
// is no refusal.
//   "," -> ',' accepted   "E" -> '.' refused   "\xD9\xAB" -> '.' refused
struct LocaleSeparator {
  char separator;
  bool refused;
};
LocaleSeparator separator_from_locale_item(const char* item) noexcept;

// Reads the user's numeric locale from the environment (LC_ALL, then
// LC_NUMERIC, then LANG) without touching the process's global locale, and
// stores its decimal point as the setting. A locale that cannot be loaded
// gives the full stop. Runs at start-up and on every settings change.
// Returns a one-line German warning when the locale's separator was refused
// (see separator_from_locale_item), with the item's bytes shown as printable
// ASCII or \xHH escapes; an empty string otherwise.
std::string reload_format_settings();

}  // namespace calc
