// The portable 128-bit type against the compiler's own, operation by
// operation, where the compiler has one; and, on every machine, the
// division's defining identity, which is what a 32-bit machine relies on.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "calc/u128.h"

namespace {

using calc::PortableU128;

// The examples of u128.h, worked out while compiling.
constexpr std::uint64_t kOnes = ~std::uint64_t{0};
// (2^64 - 1)^2 = 2^128 - 2^65 + 1, so the high word is 2^64 - 2 and the low word 1.
static_assert(calc::portable_wide_product(kOnes, kOnes).high() == kOnes - 1);
static_assert(calc::portable_wide_product(kOnes, kOnes).low() == 1);
// 2^64 + 7 = 10 x 1844674407370955162 + 3. A wrong remainder turns the result into 0, so the
// single static_assert below checks quotient and remainder together.
constexpr std::uint64_t quotient_of_2_64_plus_7_by_10() {
  std::uint64_t rem = 0;
  const std::uint64_t q = calc::portable_narrow_quotient(PortableU128::from_words(1, 7), 10, rem);
  return rem == 3 ? q : 0;
}
static_assert(quotient_of_2_64_plus_7_by_10() == 0x199999999999999A);

constexpr std::uint64_t kSeed = 0x128128;
constexpr int kRounds = 200'000;

// Words as the core's operands come: random, with runs of low zeros, and
// the edges of the words and of their 32-bit halves.
std::uint64_t random_word(std::mt19937_64& rng) {
  static constexpr std::uint64_t kEdges[] = {0, 1, 2, 0xFFFFFFFF, std::uint64_t{1} << 32, std::uint64_t{1} << 63,
                                             kOnes - 1, kOnes, 0xFFFFFFFF00000000, 0x00000000FFFFFFFF << 16};
  // Half the draws are plain random words. Case 1 clears up to 63 low bits (a draw of 4 clears the
  // last hex digit, a draw of 0 nothing), and case 2 gives words of every width. The shift counts
  // stay below 64, as the language requires.
  switch (rng() % 6) {
    case 0: return kEdges[rng() % std::size(kEdges)];
    case 1: return rng() & ~((std::uint64_t{1} << (rng() % 64)) - 1);
    case 2: return rng() >> (rng() % 64);
    default: return rng();
  }
}

// A divisor and a numerator whose quotient fits 64 bits (high word below d).
struct Division {
  PortableU128 num;
  std::uint64_t d;
};
Division random_division(std::mt19937_64& rng) {
  std::uint64_t d = random_word(rng);
  // The remainder by d puts the high word below d, hence the numerator below d x 2^64 and the
  // quotient below 2^64. A divisor of 0 is replaced first, since that remainder would be
  // undefined.
  if (d == 0) d = 1;
  return {PortableU128::from_words(random_word(rng) % d, random_word(rng)), d};
}

void announce(std::uint64_t seed) {
  std::printf("[ seed     ] u128: seed 0x%llX, %d rounds\n", static_cast<unsigned long long>(seed), kRounds);
}

TEST(PortableU128, QuotientTimesDivisorPlusRemainderIsTheNumerator) {
  announce(kSeed);
  std::mt19937_64 rng(kSeed);
  for (int i = 0; i < kRounds; ++i) {
    const auto [num, d] = random_division(rng);
    // No divisor exceeds kOnes, so a remainder the division forgot to write fails the first
    // assertion.
    std::uint64_t rem = kOnes;
    const std::uint64_t q = calc::portable_narrow_quotient(num, d, rem);
    ASSERT_LT(rem, d) << std::hex << num.high() << ":" << num.low() << " / " << d;
    // With the remainder below d, only one pair of quotient and remainder satisfies this identity,
    // so it needs no second implementation to compare with. The sum cannot wrap, as q x d + rem
    // stays below 2^128.
    ASSERT_EQ(calc::portable_wide_product(q, d) + rem, num) << std::hex << num.high() << ":" << num.low() << " / " << d;
  }
}

#if defined(__SIZEOF_INT128__)

// __extension__ keeps pedantic builds from warning about a type that is not in ISO C++.
__extension__ using BuiltIn = unsigned __int128;

// The high word is widened before the shift; shifting a 64-bit word by 64 would be undefined.
BuiltIn built_in(PortableU128 x) { return BuiltIn{x.high()} << 64 | x.low(); }

PortableU128 random_value(std::mt19937_64& rng) {
  if (rng() % 8 == 0) return PortableU128{random_word(rng)};  // high word 0, as most of the core's values
  return PortableU128::from_words(random_word(rng), random_word(rng));
}

// Both sides printed as high:low in hex.
testing::AssertionResult same(PortableU128 portable, BuiltIn want) {
  // Compares in the built-in type, so the check does not lean on the portable == that is itself
  // under test.
  if (built_in(portable) == want) return testing::AssertionSuccess();
  char text[120];
  std::snprintf(text, sizeof text, "portable %016llX:%016llX, built-in %016llX:%016llX",
                static_cast<unsigned long long>(portable.high()), static_cast<unsigned long long>(portable.low()),
                static_cast<unsigned long long>(want >> 64), static_cast<unsigned long long>(want));
  return testing::AssertionFailure() << text;
}

TEST(PortableU128, EveryOperationGivesTheBuiltInTypesBits) {
  announce(kSeed + 1);
  std::mt19937_64 rng(kSeed + 1);
  for (int i = 0; i < kRounds; ++i) {
    const PortableU128 a = random_value(rng);
    const PortableU128 b = random_value(rng);
    const BuiltIn wa = built_in(a);
    const BuiltIn wb = built_in(b);
    SCOPED_TRACE(testing::Message() << "round " << i << ": " << std::hex << a.high() << ":" << a.low() << ", "
                                    << b.high() << ":" << b.low());
    ASSERT_TRUE(same(PortableU128{a.low()}, BuiltIn{a.low()}));
    ASSERT_TRUE(same(~a, ~wa));
    ASSERT_TRUE(same(a & b, wa & wb));
    ASSERT_TRUE(same(a | b, wa | wb));
    ASSERT_TRUE(same(a + b, wa + wb));
    ASSERT_TRUE(same(a - b, wa - wb));
    ASSERT_EQ(a == b, wa == wb);
    ASSERT_EQ(a != b, wa != wb);
    // Two random values are seldom equal, so the true outcome of == gets its own check.
    ASSERT_TRUE(a == a);
    ASSERT_EQ(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(wa));
    // Counts stop at 127, because the built-in shift is undefined from 128 up and would give
    // nothing to compare with.
    const int n = static_cast<int>(rng() % 128);
    ASSERT_TRUE(same(a << n, wa << n)) << "<< " << n;
    ASSERT_TRUE(same(a >> n, wa >> n)) << ">> " << n;
    PortableU128 c = a;
    BuiltIn wc = wa;
    // The compound assignments run as one chain on both types, each step working on the result of
    // the one before, and are compared once at the end. Both sides must therefore take the same
    // steps in the same order.
    c <<= n % 7;
    wc <<= n % 7;
    c |= b;
    wc |= wb;
    c >>= n;
    wc >>= n;
    c += a;
    wc += wa;
    c -= b;
    wc -= wb;
    c &= a;
    wc &= wa;
    ASSERT_TRUE(same(c, wc)) << "assignments, " << n;

    const std::uint64_t x = random_word(rng);
    const std::uint64_t y = random_word(rng);
    // One factor is widened first; x * y alone would be cut to 64 bits.
    ASSERT_TRUE(same(calc::portable_wide_product(x, y), BuiltIn{x} * y)) << std::hex << x << " * " << y;

    const auto [num, d] = random_division(rng);
    std::uint64_t rem = 0;
    const std::uint64_t q = calc::portable_narrow_quotient(num, d, rem);
    // The cast drops nothing, since random_division keeps the quotient within 64 bits.
    ASSERT_EQ(q, static_cast<std::uint64_t>(built_in(num) / d)) << std::hex << num.high() << ":" << num.low() << " / " << d;
    ASSERT_EQ(rem, static_cast<std::uint64_t>(built_in(num) % d)) << std::hex << num.high() << ":" << num.low() << " / " << d;
  }
}

TEST(PortableU128, ShiftsByEveryCountAtTheEdges) {
  const std::vector<PortableU128> values = {PortableU128{}, PortableU128{1}, PortableU128{kOnes},
                                            PortableU128::from_words(1, 0), PortableU128::from_words(kOnes, kOnes),
                                            PortableU128::from_words(std::uint64_t{1} << 63, 1),
                                            PortableU128::from_words(0x0123456789ABCDEF, 0xFEDCBA9876543210)};
  for (const PortableU128 v : values) {
    // Counts 0 and 64 are the ones to watch: a shift that moves bits between two words by 64 - n
    // would shift a word by 64 at n = 0, and from 64 on one word's bits land wholly in the other.
    for (int n = 0; n < 128; ++n) {
      ASSERT_TRUE(same(v << n, built_in(v) << n)) << "<< " << n;
      ASSERT_TRUE(same(v >> n, built_in(v) >> n)) << ">> " << n;
    }
  }
}

// The quotient's digit estimates at their worst: divisors just above a
// power of two and with all-ones halves, numerators just below d x 2^64.
TEST(PortableU128, DivisionAtItsEdges) {
  std::vector<std::uint64_t> divisors = {1, 2, 3, 10, 0xFFFFFFFF, 0x100000000, 0x100000001, kOnes, kOnes - 1};
  for (int k = 1; k < 64; ++k) {
    divisors.push_back(std::uint64_t{1} << k);
    divisors.push_back((std::uint64_t{1} << k) + 1);
    divisors.push_back((std::uint64_t{1} << k) - 1);
    // Ones at the top and k zeros below: k = 32 gives 0xFFFFFFFF00000000.
    divisors.push_back(kOnes << k);
  }
  for (const std::uint64_t d : divisors) {
    // Each numerator keeps its high word below d, as the division requires. For d = 10, (d x 2^64)
    // - 1 gives the largest quotient, 2^64 - 1, with the largest remainder, 9; (d x 2^64) - d
    // gives the same quotient with remainder 0.
    for (const BuiltIn num : {BuiltIn{0}, BuiltIn{d} - 1, BuiltIn{d}, (BuiltIn{d} << 64) - 1, (BuiltIn{d} << 64) - d,
                              (BuiltIn{d - 1} << 64) | (kOnes >> 1), BuiltIn{kOnes}}) {
      const PortableU128 p = PortableU128::from_words(static_cast<std::uint64_t>(num >> 64), static_cast<std::uint64_t>(num));
      std::uint64_t rem = 0;
      ASSERT_EQ(calc::portable_narrow_quotient(p, d, rem), static_cast<std::uint64_t>(num / d)) << std::hex << d;
      ASSERT_EQ(rem, static_cast<std::uint64_t>(num % d)) << std::hex << d;
    }
  }
}

#endif  // __SIZEOF_INT128__

}  // namespace
