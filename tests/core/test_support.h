// Helpers shared by the core's tests: hex printing of the extended type,
// building extended values from their parts, and a recording window.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "calc/convert.h"
#include "calc/errors.h"
#include "calc/ext80.h"
#include "calc/separator.h"
#include "tests/core/exact_oracle.h"

namespace calc {
// GoogleTest prints an Ext80 through this: sign and exponent word, then the
// significand, both in hex, as the x87 stores them.
inline void PrintTo(const Ext80& x, std::ostream* os) { *os << calc_test::hex_of(x); }
}  // namespace calc

namespace calc_test {

// The extended value sig x 2^(unbiased - 63), for a normal significand.
inline calc::Ext80 ext_normal(bool negative, int unbiased, std::uint64_t sig) {
  return calc::Ext80{static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (unbiased + calc::Ext80::kBias)), sig};
}

// 2^k as an extended value; k >= -16382.
inline calc::Ext80 ext_pow2(int k, bool negative = false) {
  return ext_normal(negative, k, calc::Ext80::kIntegerBit);
}

// The raw 64 bits of a double, for exact comparisons that see the sign of zero.
inline std::uint64_t bits_of(double d) {
  std::uint64_t b;
  static_assert(sizeof b == sizeof d);
  __builtin_memcpy(&b, &d, sizeof b);
  return b;
}

inline double double_of_bits(std::uint64_t b) {
  double d;
  __builtin_memcpy(&d, &b, sizeof d);
  return d;
}

// A text in double quotes for test names and messages: printable ASCII as
// it is, every other byte as \xNN, and texts longer than `limit` cut short
// with "...". Parameter rows print their texts this way, so that a test list
// shows tabs, high bytes and megabyte operands readably.
inline std::string quoted(std::string_view text, std::size_t limit = 60) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  if (text.size() > limit) out += "...";
  out.push_back('"');
  return out;
}

// StrToFloat with `separator` in force, its failure as an empty result: for
// tables and loops in which some texts are meant to fail.
inline std::optional<calc::Ext80> convert_with(std::string_view text, char separator) {
  const calc::ScopedDecimalSeparator scoped(separator);
  try {
    return calc::StrToFloat(text);
  } catch (const calc::EConvertError&) {
    return std::nullopt;
  }
}

}  // namespace calc_test
