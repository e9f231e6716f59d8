// The power-of-ten tables, recomputed with exact integers: each entry must be
// the extended value nearest to its power, ties to even, bit for bit.
#include <gtest/gtest.h>

#include "calc/pow10_table.h"
#include "tests/core/exact_oracle.h"
#include "tests/core/test_support.h"

namespace {

using calc_test::oracle_pow10;

TEST(Pow10Table, SmallPowersAreNearestAndExactUpTo27) {
  for (int i = 0; i < 32; ++i) {
    SCOPED_TRACE("10^" + std::to_string(i));
    EXPECT_EQ(calc::kPow10Small[i], oracle_pow10(i));
    if (i <= 27) {
      // 10^27 = 2^27 x 5^27 and 5^27 < 2^63: exact in 64 bits.
      const calc_test::ExtResult r = calc_test::round_to_ext(false, calc_test::BigUint::pow10(i), 0);
      EXPECT_FALSE(r.inexact);
    }
  }
}

TEST(Pow10Table, MidPowersAreNearest) {
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("10^" + std::to_string(32 * i));
    EXPECT_EQ(calc::kPow10Mid[i], oracle_pow10(32 * i));
  }
}

TEST(Pow10Table, LargePowersAreNearest) {
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("10^" + std::to_string(512 * i));
    EXPECT_EQ(calc::kPow10Large[i], oracle_pow10(512 * i));
  }
}

TEST(Pow10Table, SpotValues) {
  // 10^1 = 0xA000... x 2^-60; 10^32 rounded to 64 bits (worked out separately).
  EXPECT_EQ(calc::kPow10Small[1], calc_test::ext_normal(false, 3, 0xA000000000000000ull));
  EXPECT_EQ(calc::kPow10Small[0], calc_test::ext_pow2(0));
  EXPECT_EQ(calc::kPow10Mid[0], calc_test::ext_pow2(0));
  EXPECT_EQ(calc::kPow10Mid[1], calc_test::ext_normal(false, 106, 0x9DC5ADA82B70B59Eull));
  EXPECT_EQ(calc::kPow10Large[0], calc_test::ext_pow2(0));
}

}  // namespace
