// The decimal separator setting: one byte, used when operand texts are read
// and when results are written, the same for the whole process.
//
// This file owns it. Its writers: reload_format_settings at start-up and at
// each settings change, and set_decimal_separator for a separator chosen
// outright (the command-line companion's option; ScopedDecimalSeparator).
// Its readers: StrToFloat at each conversion and FormatResult at each result,
// so a change applies from the next operand and the next result on.
#pragma once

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

// The setting a locale's decimal-point item gives: the item when it is
// exactly one byte long, otherwise (missing, empty, or several bytes such as
// a multi-byte UTF-8 character) the full stop.
//   "," -> ','   "." -> '.'   "" -> '.'   "\xD9\xAB" -> '.'
char separator_from_locale_item(const char* item) noexcept;

// Reads the user's numeric locale from the environment (LC_ALL, then
// LC_NUMERIC, then LANG) without touching the process's global locale, and
// stores its decimal point as the setting. A locale that cannot be loaded
// gives the full stop. Runs at start-up and on every settings change.
void reload_format_settings() noexcept;

}  // namespace calc
