// The decimal separator setting: one byte, used when operand texts are read
// and when results are written, the same for the whole process.
#pragma once

#include <string_view>

namespace calc {

char decimal_separator() noexcept;
void set_decimal_separator(char sep) noexcept;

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
