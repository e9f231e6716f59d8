#include "calc/separator.h"

#include <clocale>
#include <cstring>
#include <string_view>
#include <langinfo.h>
#include <locale.h>

#include "calc/errors.h"

namespace calc {
namespace {
// The setting itself: the full stop until the first reload.
char g_separator = '.';
}  // namespace

char decimal_separator() noexcept { return g_separator; }
void set_decimal_separator(char sep) noexcept { g_separator = sep; }

bool usable_separator(unsigned char c) noexcept {
  if (c <= 0x20 || c >= 0x7F) return false;
  if (c >= '0' && c <= '9') return false;
  return c != '+' && c != '-' && c != '*' && c != '/' && c != 'E' && c != 'e';
}

LocaleSeparator separator_from_locale_item(const char* item) noexcept {
  if (item == nullptr) return {'.', false};
  if (item[0] != '\0' && item[1] == '\0' && usable_separator(static_cast<unsigned char>(item[0]))) {
    return {item[0], false};
  }
  return {'.', true};
}

namespace {

// The item as it may be written to a terminal: printable ASCII as it is,
// every other byte (a control, a part of a multi-byte character) as \xHH.
std::string shown_item(std::string_view item) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : item) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > 0x20 && c < 0x7F && c != '\\') {
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace

std::string reload_format_settings() {
  // newlocale with "" resolves LC_ALL, LC_NUMERIC and LANG from the environment
  // as setlocale would, but into a private object: the process's own locale,
  // which the toolkit and the C library's number routines use, stays as it is.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) {
    g_separator = '.';
    return {};
  }
  const char* item = nl_langinfo_l(RADIXCHAR, loc);
  const LocaleSeparator chosen = separator_from_locale_item(item);
  g_separator = chosen.separator;
  std::string warning;
  if (chosen.refused) {
    warning = std::string(kSeparatorRefusedBefore).append(shown_item(item)).append(kSeparatorRefusedAfter);
  }
  freelocale(loc);
  return warning;
}

}  // namespace calc
