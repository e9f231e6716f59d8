// Eight ASCII digits at a time: a run of digits is checked and read as one
// 64-bit word in place of eight byte steps.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace calc::digits {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The eight bytes at p as a word whose lowest byte is p[0].
inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// True when all eight bytes are '0'..'9': each byte's high nibble is 3, and
// adding 6 leaves it 3 too (it would carry into 4 for ':' to '?').
constexpr bool all_digits(std::uint64_t v) {
  return ((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
         0x3333333333333333;
}

// The value of eight digits, the first the most significant: pairs, then
// quadruples, then the whole, each by one multiplication.
//   10 = 0x0A: 2561 = 10 * 256 + 1;  6553601 = 100 * 65536 + 1;
//   42949672960001 = 10000 * 2^32 + 1.
constexpr std::uint32_t value8(std::uint64_t v) {
  v = ((v & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FF) * 6553601) >> 16;
  return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFF) * 42949672960001) >> 32);
}

// The end of the run of digits that starts at p.
inline const char* skip_digits(const char* p, const char* end) {
  while (end - p >= 8 && all_digits(load8(p))) p += 8;
  while (p != end && is_digit(*p)) ++p;
  return p;
}

}  // namespace calc::digits
