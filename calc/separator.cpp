#include "separator.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace calc {
namespace {
// The setting itself: the full stop until the first reload.
char g_separator = '.';
}  // namespace

char decimal_separator() noexcept { return g_separator; }
void set_decimal_separator(char sep) noexcept { g_separator = sep; }

char separator_from_locale_item(const char* item) noexcept {
  if (item == nullptr || item[0] == '\0' || item[1] != '\0') return '.';
  return item[0];
}

void reload_format_settings() noexcept {
  // newlocale with "" resolves LC_ALL, LC_NUMERIC and LANG from the environment
  // as setlocale would, but into a private object: the process's own locale,
  // which the toolkit and the C library's number routines use, stays as it is.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) {
    g_separator = '.';
    return;
  }
  g_separator = separator_from_locale_item(nl_langinfo_l(RADIXCHAR, loc));
  freelocale(loc);
}

}  // namespace calc
