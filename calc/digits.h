// Eight ASCII digits at a time: a run of digits is checked and read as one
// 64-bit word in place of eight byte steps.
#pragma once

#include <bit>
#include <cstddef>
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

// The value of eight digits, the first the most significant (a zero byte
// counts as the digit 0). First each byte becomes ten times itself plus the
// next, so that bytes 0, 2, 4 and 6 hold the pairs of digits; then two
// multiplications, independent of each other, weigh the pairs:
//   pairs 0 and 2 by 1000000 * 2^32 + 100, pairs 1 and 3 by 10000 * 2^32 + 1,
// the sum's upper half being the value.
constexpr std::uint32_t value8(std::uint64_t v) {
  constexpr std::uint64_t kPairs = 0x000000FF000000FF;
  v &= 0x0F0F0F0F0F0F0F0F;
  v = v * 10 + (v >> 8);
  return static_cast<std::uint32_t>(((v & kPairs) * (1'000'000ull << 32 | 100) +
                                     ((v >> 16) & kPairs) * (10'000ull << 32 | 1)) >> 32);
}

// The n < 8 bytes at p as a word whose lowest byte is p[0], the bytes from
// n on zero (no digit): two overlapping 4-byte reads for 4 to 7 bytes, three
// byte reads for 1 to 3, so that no byte past p + n is touched.
inline std::uint64_t load_short(const char* p, std::size_t n) {
  const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  if (n >= 4) {
    const auto load4 = [&byte](std::size_t i) { return byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24; };
    return load4(0) | load4(n - 4) << (8 * (n - 4));
  }
  if (n == 0) return 0;
  return byte(0) | byte(n / 2) << (8 * (n / 2)) | byte(n - 1) << (8 * (n - 1));
}

// The number of digits at the start of the word (0 to 8), its lowest byte
// first. A byte below '0' borrows and one above '9' carries into its high
// bit; a borrow or carry only disturbs the bytes above the first non-digit.
constexpr int leading_digits(std::uint64_t v) {
  const std::uint64_t not_digit =
      ((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080;
  return not_digit == 0 ? 8 : std::countr_zero(not_digit) / 8;
}

// The value of the first count (1 to 8) digits of the word: shifted up so
// that zero bytes stand before them, read as eight.
constexpr std::uint32_t value_of_leading(std::uint64_t v, int count) {
  return value8(v << (8 * (8 - count)));
}

// The end of the run of digits that starts at p.
inline const char* skip_digits(const char* p, const char* end) {
  while (end - p >= 8 && all_digits(load8(p))) p += 8;
  while (p != end && is_digit(*p)) ++p;
  return p;
}

}  // namespace calc::digits
