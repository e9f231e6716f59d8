// The extended format's operations and the double store, against exact
// rounding: tables at each tie and random operands over the whole range.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "calc/arith.h"
#include "calc/errors.h"
#include "calc/ext80.h"
#include "calc/float_unit.h"
#include "calc/pow10.h"
#include "calc/pow10_table.h"
#include "calc/store_double.h"
#include "tests/core/exact_oracle.h"
#include "tests/core/test_support.h"

namespace {

using calc::Ext80;
using calc_test::bits_of;
using calc_test::double_of_bits;
using calc_test::ext_normal;
using calc_test::ext_pow2;
using calc_test::hex_of;

constexpr std::uint64_t kIntBit = Ext80::kIntegerBit;

// ------------------------------------------------------------ double store

struct StoreRow {
  const char* name;
  Ext80 input;
  std::uint64_t expected_bits;  // ignored when overflow is expected
  bool overflow;
};

// Lets a failing row show the sign, exponent and significand of its input instead of a raw byte
// dump of the struct.
std::ostream& operator<<(std::ostream& os, const StoreRow& r) { return os << hex_of(r.input); }

// Neighbouring doubles of one sign have consecutive bit patterns, so kOneBits + 1 is the next
// double above 1. The tie 0xC00 lies between + 1 and + 2 and goes to + 2, the even one.
constexpr std::uint64_t kOneBits = 0x3FF0000000000000ull;
constexpr std::uint64_t kDblMaxBits = 0x7FEFFFFFFFFFFFFFull;
// The sign bit alone. Besides being the pattern of -0, it serves below as a mask that makes a
// double negative.
constexpr std::uint64_t kNegZeroBits = 0x8000000000000000ull;

// Around 1 the double step is 2^-52 and the extended step 2^-63: the
// significand bit 2^10 is the double's half step.
const StoreRow kStoreRows[] = {
    {"one", ext_pow2(0), kOneBits, false},
    {"below_tie_at_one", ext_normal(false, 0, kIntBit | 0x3FF), kOneBits, false},
    {"at_tie_at_one_to_even_below", ext_normal(false, 0, kIntBit | 0x400), kOneBits, false},
    {"above_tie_at_one", ext_normal(false, 0, kIntBit | 0x401), kOneBits + 1, false},
    {"at_tie_to_even_above", ext_normal(false, 0, kIntBit | 0xC00), kOneBits + 2, false},
    {"negative_at_tie_to_even_above", ext_normal(true, 0, kIntBit | 0xC00), 0xBFF0000000000002ull, false},
    {"carry_into_next_binade", ext_normal(false, 0, ~std::uint64_t{0}), 0x4000000000000000ull, false},
    // The smallest subnormal double is 2^-1074; 2^-1075 is the tie with zero.
    {"below_half_smallest_subnormal", ext_normal(false, -1076, ~std::uint64_t{0}), 0, false},
    {"at_half_smallest_subnormal_to_zero", ext_pow2(-1075), 0, false},
    {"at_half_smallest_subnormal_negative", ext_pow2(-1075, true), kNegZeroBits, false},
    {"above_half_smallest_subnormal", ext_normal(false, -1075, kIntBit | 1), 1, false},
    {"smallest_subnormal", ext_pow2(-1074), 1, false},
    {"one_and_a_half_subnormal_steps_to_even", ext_normal(false, -1074, 0xC000000000000000ull), 2, false},
    {"two_and_a_half_subnormal_steps_to_even", ext_normal(false, -1073, 0xA000000000000000ull), 2, false},
    {"largest_subnormal", ext_normal(false, -1023, 0xFFFFFFFFFFFFF000ull), 0x000FFFFFFFFFFFFFull, false},
    // 2^-1022 - 2^-1075: halfway between the largest subnormal and 2^-1022.
    {"tie_between_subnormal_and_normal", ext_normal(false, -1023, 0xFFFFFFFFFFFFF800ull), 0x0010000000000000ull,
     false},
    {"extended_subnormal_to_zero", Ext80{0, 1}, 0, false},
    {"tiny_negative_to_negative_zero", ext_pow2(-16000, true), kNegZeroBits, false},
    {"positive_zero", calc::kExtPosZero, 0, false},
    {"negative_zero", calc::kExtNegZero, kNegZeroBits, false},
    // The largest double is (2^53 - 1) x 2^971; the bound 2^1024 - 2^970 is its
    // midpoint with 2^1024, 0xFFFFFFFFFFFFFC00 x 2^960 in extended.
    {"largest_double", ext_normal(false, 1023, 0xFFFFFFFFFFFFF800ull), kDblMaxBits, false},
    {"below_overflow_bound", ext_normal(false, 1023, 0xFFFFFFFFFFFFFBFFull), kDblMaxBits, false},
    {"below_overflow_bound_negative", ext_normal(true, 1023, 0xFFFFFFFFFFFFFBFFull), kDblMaxBits | kNegZeroBits,
     false},
    {"at_overflow_bound", ext_normal(false, 1023, 0xFFFFFFFFFFFFFC00ull), 0, true},
    {"at_overflow_bound_negative", ext_normal(true, 1023, 0xFFFFFFFFFFFFFC00ull), 0, true},
    {"above_overflow_bound", ext_normal(false, 1023, 0xFFFFFFFFFFFFFC01ull), 0, true},
    {"two_pow_1024", ext_pow2(1024), 0, true},
    {"largest_extended", calc_test::kExtMax, 0, true},
};

class StoreDoubleRows : public testing::TestWithParam<StoreRow> {};

TEST_P(StoreDoubleRows, RoundsOnceToNearestEven) {
  const StoreRow& row = GetParam();
  unsigned flags = 0;
  const double d = calc::ext_to_double(row.input, flags);
  // A fatal check, so a row whose overflow state is wrong stops here and its placeholder 0 in
  // expected_bits is never compared.
  ASSERT_EQ((flags & calc::kFlagOverflow) != 0, row.overflow);
  if (row.overflow) {
    EXPECT_TRUE(std::isinf(d));
    EXPECT_EQ(std::signbit(d), row.input.sign());
  } else {
    // Comparing bits instead of values tells -0 from +0, which the rows that round to zero depend
    // on.
    EXPECT_EQ(bits_of(d), row.expected_bits)
        << "got " << hex_of(d) << ", want " << hex_of(double_of_bits(row.expected_bits));
  }
}

INSTANTIATE_TEST_SUITE_P(Ties, StoreDoubleRows, testing::ValuesIn(kStoreRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreDouble, OverflowRaisesEOverflowAfterTheReset) {
  calc::fp_reset();
  // Conditions left from earlier work are put in on purpose, so that the status of 0 checked after
  // the failure shows they were cleared as well.
  calc::fp_note(calc::kFlagInexact | calc::kFlagUnderflow);
  try {
    calc::StoreDouble(ext_normal(false, 1023, 0xFFFFFFFFFFFFFC00ull));
    FAIL() << "no failure at the overflow bound";
  } catch (const calc::EOverflow& e) {
    EXPECT_EQ(e.message(), "Gleitkommaüberlauf");
  }
  EXPECT_EQ(calc::fp_state().control_word, 0x1332);
  EXPECT_EQ(calc::fp_state().status, 0u);
  // After the failure, the largest input that still rounds to a finite double must store normally.
  EXPECT_EQ(calc::StoreDouble(ext_normal(false, 1023, 0xFFFFFFFFFFFFFBFFull)), DBL_MAX);
}

// The three extended values one step below, at and above the tie between a
// double and its successor.
struct TieInputs {
  Ext80 below, at, above;
};

TieInputs tie_inputs(double d) {
  // The neighbour away from zero, for either sign. d must not be +-DBL_MAX, whose neighbour is
  // infinite and would break the finite-value requirement of exact_of.
  const double next = std::nextafter(d, std::copysign(HUGE_VAL, d));
  const calc_test::ExtResult sum =
      calc_test::oracle_add(calc_test::oracle_ext_from_double(d), calc_test::oracle_ext_from_double(next));
  // Half the sum of two neighbours is their midpoint. For d = 1 the sum is 2 + 2^-52 and the tie 1
  // + 2^-53, which has the significand kIntBit | 0x400.
  const calc_test::ExtResult tie = calc_test::oracle_mul(sum.value, ext_pow2(-1));
  EXPECT_FALSE(sum.inexact || tie.inexact);
  TieInputs t{tie.value, tie.value, tie.value};
  --t.below.sig;  // the tie has at most 54 significant bits: no borrow, no carry
  ++t.above.sig;
  return t;
}

TEST(StoreDouble, TiesInEveryBinade) {
  std::mt19937_64 rng(0x71E5);
  // Covers the exponent fields 0 to 2046, from the subnormals to the top binade; 2047 would mean
  // infinity or NaN.
  for (int biased = 0; biased < 2047; ++biased) {
    for (int i = 0; i < 4; ++i) {
      std::uint64_t frac = rng() & 0x000FFFFFFFFFFFFFull;
      if (i < 2) frac = (frac & ~std::uint64_t{1}) | static_cast<std::uint64_t>(i);  // even, then odd
      // The four values per binade are an even one, an odd one, and two with a random low bit, the
      // last of them negative.
      const std::uint64_t bits = (std::uint64_t{static_cast<unsigned>(biased)} << 52) | frac | ((i == 3) ? kNegZeroBits : 0);
      const double d = double_of_bits(bits);
      if (std::fabs(d) == DBL_MAX) continue;  // its successor is the overflow bound
      const double next = std::nextafter(d, std::copysign(HUGE_VAL, d));
      SCOPED_TRACE(hex_of(d));
      const TieInputs t = tie_inputs(d);
      // The low bits of d and its neighbour differ, so exactly one of them is even and must win
      // the tie.
      const double even = (bits & 1) == 0 ? d : next;
      EXPECT_EQ(bits_of(calc::StoreDouble(t.below)), bits_of(d));
      EXPECT_EQ(bits_of(calc::StoreDouble(t.at)), bits_of(even));
      EXPECT_EQ(bits_of(calc::StoreDouble(t.above)), bits_of(next));
      // The checks above are not fatal, so without this exit one fault could be reported again for
      // thousands of doubles.
      if (HasFailure()) return;
    }
  }
}

// A random extended value: mostly near or inside the double range, some
// anywhere, some subnormal extended, and significands with short runs.
Ext80 random_ext(std::mt19937_64& rng, bool double_range_bias) {
  // The significand is drawn first and then fitted to the exponent. Long runs of zeros or ones are
  // rare in plain random bits, yet they produce the exact results, ties and long carries where
  // rounding is hardest.
  std::uint64_t sig = rng();
  switch (rng() % 4) {
    case 0: sig &= ~((std::uint64_t{1} << (rng() % 64)) - 1); break;  // trailing zeros
    case 1: sig |= (std::uint64_t{1} << (rng() % 64)) - 1; break;      // trailing ones
    default: break;
  }
  int biased;
  // Out of ten draws, one is subnormal or zero, one is normal anywhere in the range, and one each
  // lies near the bottom and the top exponents. The other six lie around the double range, half of
  // them at its edges when double_range_bias is set.
  const unsigned kind = static_cast<unsigned>(rng() % 10);
  if (kind == 0) {
    biased = 0;
    // The shift spreads the subnormals over all lengths. A shift by 63 leaves a single bit, so
    // zero can come out too, and callers that divide have to skip it.
    sig >>= rng() % 64;
  } else if (kind == 1) {
    // The field runs from 1 to 0x7FFE. 0x7FFF is left out because the oracle takes only finite
    // values.
    biased = 1 + static_cast<int>(rng() % 0x7FFE);
  } else if (kind == 2) {
    biased = 1 + static_cast<int>(rng() % 100);
  } else if (kind == 3) {
    biased = 0x7FFE - static_cast<int>(rng() % 100);
  } else if (double_range_bias && kind < 7) {
    // Around the double's edges: 2^-1080 .. 2^-1015 and 2^1015 .. 2^1025.
    biased = Ext80::kBias + ((rng() & 1) ? -1080 + static_cast<int>(rng() % 66) : 1015 + static_cast<int>(rng() % 11));
  } else {
    // Exponents from -1100 to 1099, a little beyond both ends of the double range, so that some
    // values underflow or overflow in the store.
    biased = Ext80::kBias + static_cast<int>(rng() % 2200) - 1100;
  }
  // The integer bit must match the exponent field: set for a normal value and clear for field 0.
  // Any other pairing is not a regular encoding.
  if (biased != 0) {
    sig |= kIntBit;
  } else {
    sig &= ~kIntBit;
  }
  return Ext80{static_cast<std::uint16_t>(biased | ((rng() & 1) ? Ext80::kSignMask : 0)), sig};
}

#if defined(RECHNER_LONG_CHECKS)
// The ExtOperation test runs half this number for each operation.
constexpr int kRandomCases = 20000000;
#else
constexpr int kRandomCases = 400000;
#endif

TEST(StoreDouble, AgreesWithExactRoundingOnRandomValues) {
  const std::uint64_t seed = 0xD0B1E;
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int i = 0; i < kRandomCases; ++i) {
    const Ext80 x = random_ext(rng, true);
    const calc_test::DoubleResult want = calc_test::oracle_to_double(x);
    unsigned flags = 0;
    const double got = calc::ext_to_double(x, flags);
    ASSERT_EQ((flags & calc::kFlagOverflow) != 0, want.overflow) << hex_of(x);
    // On overflow only the flag is compared; the signed infinity itself is covered by the rows of
    // StoreDoubleRows.
    if (!want.overflow) {
      ASSERT_EQ(bits_of(got), bits_of(want.value))
          << hex_of(x) << ": got " << hex_of(got) << ", want " << hex_of(want.value);
    }
  }
}

// The short path for the normal double range against the general steps:
// random values (many at the range's edges, where the short path ends) and
// the ties and their neighbours in every binade, bits and conditions alike.
TEST(StoreDouble, ShortPathAgreesWithTheGeneralSteps) {
  const std::uint64_t seed = 0x5407;
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Unlike the tests against the oracle, this compares the whole flag word, so a difference in any
  // condition counts, not just in overflow.
  const auto check = [](Ext80 x) {
    unsigned flags = 0;
    unsigned general_flags = 0;
    const double got = calc::ext_to_double(x, flags);
    const double want = calc::ext_to_double_general(x, general_flags);
    ASSERT_EQ(bits_of(got), bits_of(want)) << hex_of(x);
    ASSERT_EQ(flags, general_flags) << hex_of(x);
  };
  for (int i = 0; i < kRandomCases; ++i) check(random_ext(rng, true));
  // Starts at 1, since the short path is meant for normal doubles. Each binade adds a tie, both
  // its neighbours and the double itself, which converts back without rounding.
  for (int biased = 1; biased < 2047; ++biased) {
    const double d = double_of_bits((std::uint64_t{static_cast<unsigned>(biased)} << 52) | (rng() & 0x000FFFFFFFFFFFFFull));
    if (std::fabs(d) == DBL_MAX) continue;
    const TieInputs t = tie_inputs(d);
    for (const Ext80 x : {t.below, t.at, t.above, calc::ext_from_double(d)}) check(x);
  }
}

// ------------------------------------------------------- the four operations

struct OpCase {
  const char* name;
  // The oracle returns its conditions in the result struct, while the core's functions report them
  // through the reference parameter. check_op brings the two together.
  calc_test::ExtResult (*oracle)(Ext80, Ext80);
  Ext80 (*op)(Ext80, Ext80, unsigned&) noexcept;
};

std::ostream& operator<<(std::ostream& os, const OpCase& c) { return os << c.name; }

void check_op(const OpCase& c, Ext80 a, Ext80 b) {
  // The oracle requires finite operands and, for a division, a nonzero divisor, so the caller has
  // to sort out anything else first.
  const calc_test::ExtResult want = c.oracle(a, b);
  unsigned flags = 0;
  const Ext80 got = c.op(a, b, flags);
  ASSERT_EQ(got, want.value) << c.name << "(" << hex_of(a) << ", " << hex_of(b) << ")";
  ASSERT_EQ((flags & calc::kFlagOverflow) != 0, want.overflow)
      << c.name << "(" << hex_of(a) << ", " << hex_of(b) << ") overflow flag";
  // The inexact flag is compared only for finite results, so the test sets no rule for its state
  // after an overflow.
  if (!want.overflow) {
    ASSERT_EQ((flags & calc::kFlagInexact) != 0, want.inexact)
        << c.name << "(" << hex_of(a) << ", " << hex_of(b) << ") inexact flag";
  }
}

const OpCase kOps[] = {
    {"ext_add", calc_test::oracle_add, calc::ext_add},
    {"ext_sub", calc_test::oracle_sub, calc::ext_sub},
    {"ext_mul", calc_test::oracle_mul, calc::ext_mul},
    {"ext_div", calc_test::oracle_div, calc::ext_div},
};

class ExtOperation : public testing::TestWithParam<OpCase> {};

TEST_P(ExtOperation, AgreesWithExactRoundingOnRandomOperands) {
  const OpCase& c = GetParam();
  const std::uint64_t seed = 0xE80 + static_cast<std::uint64_t>(&c - kOps);
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int i = 0; i < kRandomCases / 2; ++i) {
    const Ext80 a = random_ext(rng, false);
    Ext80 b = random_ext(rng, false);
    // A quarter of the pairs differ in at most the low twelve significand bits, and about half of
    // those also in sign. Both addition and subtraction thus meet near-total cancellation, which
    // independent random operands would hardly ever reach.
    if (i % 4 == 0) {
      // Close in magnitude, for cancellation and long carries.
      b = a;
      b.sig ^= rng() % 4096;
      b.sig = b.biased_exp() != 0 ? (b.sig | kIntBit) : (b.sig & ~kIntBit);
      if (rng() & 1) b = b.negated();
    } else if (i % 4 == 1) {
      // Close in exponent.
      b.sign_exp = static_cast<std::uint16_t>((b.sign_exp & Ext80::kSignMask) | a.biased_exp());
      b.sig = a.biased_exp() != 0 ? (b.sig | kIntBit) : (b.sig & ~kIntBit);
    }
    // oracle_div requires a nonzero divisor. Division by zero has its own test,
    // DivisionByZeroIsFlagged.
    if (std::string_view(c.name) == "ext_div" && b.is_zero()) continue;
    // A fatal failure inside check_op only leaves check_op. The wrapper passes it on and ends the
    // loop at the first bad pair.
    ASSERT_NO_FATAL_FAILURE(check_op(c, a, b));
  }
}

INSTANTIATE_TEST_SUITE_P(Random, ExtOperation, testing::ValuesIn(kOps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExtOperation, SignsOfZeroUnderRoundToNearest) {
  unsigned flags = 0;
  const Ext80 one = ext_pow2(0);
  EXPECT_EQ(calc::ext_add(one, one.negated(), flags), calc::kExtPosZero);
  EXPECT_EQ(calc::ext_sub(one, one, flags), calc::kExtPosZero);
  EXPECT_EQ(calc::ext_add(calc::kExtNegZero, calc::kExtNegZero, flags), calc::kExtNegZero);
  EXPECT_EQ(calc::ext_add(calc::kExtNegZero, calc::kExtPosZero, flags), calc::kExtPosZero);
  EXPECT_EQ(calc::ext_sub(calc::kExtNegZero, calc::kExtPosZero, flags), calc::kExtNegZero);
  EXPECT_EQ(calc::ext_mul(calc::kExtPosZero, one.negated(), flags), calc::kExtNegZero);
  EXPECT_EQ(calc::ext_div(calc::kExtNegZero, one.negated(), flags), calc::kExtPosZero);
  // The same flags variable went through all the calls above, so this shows that none of these
  // exact results raised a condition.
  EXPECT_EQ(flags, 0u);
}

// The division for normal values alone against the full one: every small
// power of ten the conversion divides by, random divisors, and quotients
// that round up into the next binade (an all-ones significand over one just
// above a power of two).
TEST(ExtOperation, NormalDivisionAgreesWithTheFullDivision) {
  const std::uint64_t seed = 0xD1F1DE;
  std::mt19937_64 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const auto check = [](Ext80 a, Ext80 b) {
    unsigned flags = 0;
    const calc::ExtDivisor divisor = calc::ExtDivisor::of(b);
    // Only the values are compared, as ext_div_normal takes no flags argument.
    ASSERT_EQ(calc::ext_div_normal(a, divisor), calc::ext_div(a, divisor, flags)) << hex_of(a) << " / " << hex_of(b);
  };
  const auto random_normal = [&rng] {
    std::uint64_t sig = rng() | kIntBit;
    if (rng() % 4 == 0) sig |= (std::uint64_t{1} << (rng() % 64)) - 1;
    // Clears at most the low 62 bits, so the integer bit set above survives and the value stays
    // normal.
    if (rng() % 4 == 0) sig &= ~((std::uint64_t{1} << (rng() % 63)) - 1);
    // Exponents from -100 to 99 keep the quotient of two such values near 2^+-200, far from the
    // subnormals and from overflow, where a division for normal values alone would not apply.
    const int biased = Ext80::kBias + static_cast<int>(rng() % 200) - 100;
    return Ext80{static_cast<std::uint16_t>(biased | ((rng() & 1) ? Ext80::kSignMask : 0)), sig};
  };
  for (int i = 0; i < 20000; ++i) {
    const Ext80 a = random_normal();
    for (const Ext80& power : calc::kPow10Small) check(a, power);
    // Integers from 1 to 10^19, which still fit 64 bits. Starting at 1 keeps zero out, as it is
    // not a normal value.
    check(calc::ext_from_uint64(1 + rng() % 10'000'000'000'000'000'000u), calc::kPow10Small[1 + rng() % 31]);
    check(a, random_normal());
  }
  const Ext80 all_ones{Ext80::kBias, ~std::uint64_t{0}};
  for (std::uint64_t low = 1; low < 64; ++low) check(all_ones, Ext80{Ext80::kBias, kIntBit | low});
}

// The quotient's two roundings taken at once must give the double and the
// conditions of the two taken in turn: random significands, the divisors
// the conversion uses, and the quotients whose 64-bit rounding carries
// (all ones) or lands on a double's tie.
TEST(ExtOperation, QuotientToDoubleAgreesWithItsTwoRoundings) {
  std::mt19937_64 rng(0xD0B1E0);
  const auto check = [](std::uint64_t a, const calc::ExtDivisor& divisor) {
    int exp = 0;
    // The reference path: the quotient is first rounded to 64 bits and then to a double.
    // double_from_quotient gets the same significand and divisor and must match in bits and in
    // flags.
    const std::uint64_t q = calc::divide_significands(a, divisor, exp);
    unsigned two_flags = 0;
    const double two = calc::double_from_significand(false, exp, q, two_flags);
    unsigned one_flags = 0;
    const double one = calc::double_from_quotient(false, a, divisor, 0, one_flags);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(one), std::bit_cast<std::uint64_t>(two)) << std::hex << a << " / " << divisor.value.sig;
    ASSERT_EQ(one_flags, two_flags) << std::hex << a << " / " << divisor.value.sig;
  };
  std::vector<calc::ExtDivisor> divisors(calc::kPow10SmallDivisors.begin(), calc::kPow10SmallDivisors.end());
  for (int i = 0; i < 64; ++i) divisors.push_back(calc::ExtDivisor::of(Ext80{Ext80::kBias, rng() | kIntBit}));
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t a = rng() | kIntBit;
    // At most 62 low bits are cleared, so the top bit stays set and the significand remains
    // normalized.
    if (rng() % 4 == 0) a &= ~((std::uint64_t{1} << (rng() % 63)) - 1);
    for (const calc::ExtDivisor& divisor : divisors) check(a, divisor);
  }
  // a = q d + r chosen so that the quotient is all ones and rounds up past
  // 2^64, or sits on a double's tie with a remainder on either side.
  for (const calc::ExtDivisor& divisor : divisors) {
    const std::uint64_t d = divisor.value.sig;
    // A double drops the low eleven bits of a 64-bit significand, so 0x400 there is the exact tie.
    // 0xC00 is the tie above an odd double, 0x3FF lies just below a tie, and the last value is
    // just below the tie under the next power of two.
    for (const std::uint64_t q : {~std::uint64_t{0}, (std::uint64_t{1} << 63) | 0x400, (std::uint64_t{1} << 63) | 0xC00,
                                  (std::uint64_t{1} << 63) | 0x3FF, ~std::uint64_t{0} - 0x400}) {
      // The a whose quotient is about q: the top of q x d, for either shift.
      const calc::u128 product = calc::wide_product(q, d);
      // With the top bits of q and d both set, the product lies between 2^126 and 2^128. From
      // 2^127 on, only the shift by 64 gives a normalized 64-bit value, and below that only the
      // shift by 63; the two checks that follow drop the other one.
      for (const int shift : {63, 64}) {
        const calc::u128 a_wide = product >> shift;
        if (a_wide >> 64 != 0) continue;
        const std::uint64_t a = static_cast<std::uint64_t>(a_wide);
        if ((a >> 63) == 0) continue;
        // The shift cut off the low bits of q x d, so a itself gives a quotient at or slightly
        // below q. Adding 1 or 2 moves it to the other side.
        for (const std::uint64_t nudge : {0, 1, 2}) {
          // Skips a sum that wrapped past 2^64, as its top bit would be lost.
          if (a + nudge >= a) check(a + nudge, divisor);
        }
      }
    }
  }
}

TEST(ExtOperation, OverflowGivesSignedInfinityAndTheFlag) {
  unsigned flags = 0;
  EXPECT_EQ(calc::ext_add(calc_test::kExtMax, calc_test::kExtMax, flags), calc_test::kExtPosInf);
  EXPECT_NE(flags & calc::kFlagOverflow, 0u);
  flags = 0;
  EXPECT_EQ(calc::ext_mul(calc_test::kExtMax, ext_pow2(1, true), flags), calc_test::kExtPosInf.negated());
  EXPECT_NE(flags & calc::kFlagOverflow, 0u);
  // Half an extended step above the maximum is the tie with 2^16384: overflow.
  flags = 0;
  // One step at the maximum is 2^(16383 - 63), so this adds exactly half a step. The maximum has
  // an all-ones, hence odd, significand, and the tie goes up to 2^16384.
  calc::ext_add(calc_test::kExtMax, ext_pow2(16383 - 64), flags);
  EXPECT_NE(flags & calc::kFlagOverflow, 0u);
  // Just below that tie the maximum stays.
  flags = 0;
  EXPECT_EQ(calc::ext_add(calc_test::kExtMax, ext_normal(false, 16383 - 65, ~std::uint64_t{0}), flags), calc_test::kExtMax);
  EXPECT_EQ(flags & calc::kFlagOverflow, 0u);
}

TEST(ExtOperation, DivisionByZeroIsFlagged) {
  unsigned flags = 0;
  const Ext80 r = calc::ext_div(ext_pow2(0), calc::kExtPosZero, flags);
  EXPECT_NE(flags & calc::kFlagDivByZero, 0u);
  EXPECT_TRUE(r.is_inf());
  flags = 0;
  // Zero over zero is a different condition from one over zero: the result is NaN and the invalid
  // flag is raised instead of an infinity.
  EXPECT_TRUE(calc::ext_div(calc::kExtPosZero, calc::kExtPosZero, flags).is_nan());
  EXPECT_NE(flags & calc::kFlagInvalid, 0u);
}

// ------------------------------------------------- conversions and compare

TEST(ExtConversion, FromDoubleIsExactForEveryKindOfDouble) {
  const double samples[] = {0.0, -0.0, 1.0, -2.5, 0.1, DBL_MAX, -DBL_MAX, DBL_MIN,
                            std::ldexp(1.0, -1074), -std::ldexp(1.0, -1074), std::ldexp(0x000FFFFFFFFFFFFF, -1074)};
  for (double d : samples) {
    SCOPED_TRACE(hex_of(d));
    EXPECT_EQ(calc::ext_from_double(d), calc_test::oracle_ext_from_double(d));
  }
  EXPECT_EQ(calc::ext_from_double(1.0), ext_pow2(0));
  EXPECT_EQ(calc::ext_from_double(std::ldexp(1.0, -1074)), ext_pow2(-1074));
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t b = rng();
    if (rng() % 3 == 0) b &= ~(std::uint64_t{0x7FF} << 52);  // a subnormal or zero
    const double d = double_of_bits(b);
    // A random exponent field of 2047 gives an infinity or NaN, which the oracle does not accept.
    if (!std::isfinite(d)) continue;
    ASSERT_EQ(calc::ext_from_double(d), calc_test::oracle_ext_from_double(d)) << hex_of(d);
  }
}

TEST(ExtConversion, FromUint64IsExact) {
  EXPECT_EQ(calc::ext_from_uint64(0), calc::kExtPosZero);
  EXPECT_EQ(calc::ext_from_uint64(1), ext_pow2(0));
  // 10 is 1.25 x 2^3, and 1.25 x 2^63 is 0xA000000000000000.
  EXPECT_EQ(calc::ext_from_uint64(10), ext_normal(false, 3, 0xA000000000000000ull));
  EXPECT_EQ(calc::ext_from_uint64(~std::uint64_t{0}), ext_normal(false, 63, ~std::uint64_t{0}));
  std::mt19937_64 rng(11);
  for (int i = 0; i < 10000; ++i) {
    // The random shift by 0 to 63 gives integers of every length, so the conversion has to
    // normalize by every possible distance.
    const std::uint64_t v = rng() >> (rng() % 64);
    ASSERT_EQ(calc::ext_from_uint64(v), calc_test::round_to_ext(false, calc_test::BigUint(v), 0).value) << v;
  }
}

struct RoundIntRow {
  const char* name;
  Ext80 input;
  std::uint64_t expected;
};

std::ostream& operator<<(std::ostream& os, const RoundIntRow& r) { return os << hex_of(r.input); }

// The row near 10^18 is 10^18 - 0.5, given as (2 x (10^18 - 1) + 1) x 2^-1. It lies halfway
// between an odd and an even integer and goes up to 10^18, the case in which an eighteen-digit
// number gains a digit.
const RoundIntRow kRoundIntRows[] = {
    {"zero", calc::kExtPosZero, 0},
    {"below_half", ext_normal(false, -2, ~std::uint64_t{0}), 0},
    {"half_to_even_zero", ext_pow2(-1), 0},
    {"above_half", ext_normal(false, -1, kIntBit | 1), 1},
    {"one_and_a_half_to_two", ext_normal(false, 0, 0xC000000000000000ull), 2},
    {"two_and_a_half_to_two", ext_normal(false, 1, 0xA000000000000000ull), 2},
    {"tie_near_10_pow_18", calc_test::round_to_ext(false, calc_test::BigUint(2 * 999999999999999999ull + 1), -1).value,
     1000000000000000000ull},
    {"largest", ext_normal(false, 63, ~std::uint64_t{0}), ~std::uint64_t{0}},
    {"subnormal", Ext80{0, 12345}, 0},
};

class RoundToUint64 : public testing::TestWithParam<RoundIntRow> {};

TEST_P(RoundToUint64, TiesToEven) { EXPECT_EQ(calc::ext_round_to_uint64(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Rows, RoundToUint64, testing::ValuesIn(kRoundIntRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExtCompare, ComparesMagnitudesOnly) {
  EXPECT_EQ(calc::ext_compare_magnitude(ext_pow2(0), ext_pow2(0, true)), 0);
  EXPECT_EQ(calc::ext_compare_magnitude(calc::kExtPosZero, calc::kExtNegZero), 0);
  EXPECT_EQ(calc::ext_compare_magnitude(ext_pow2(-1, true), ext_pow2(0)), -1);
  // The second operand is 1 - 2^-64, the largest extended value below 1. Its significand is the
  // larger one, so the exponents have to decide first.
  EXPECT_EQ(calc::ext_compare_magnitude(ext_pow2(0), ext_normal(false, -1, ~std::uint64_t{0})), 1);
  EXPECT_EQ(calc::ext_compare_magnitude(Ext80{0, 2}, Ext80{0, 1}), 1);
  // The largest subnormal against the smallest normal value, which are neighbours across the
  // change of the exponent field from 0 to 1.
  EXPECT_EQ(calc::ext_compare_magnitude(Ext80{0, ~kIntBit}, ext_pow2(-16382)), -1);
  EXPECT_EQ(calc::ext_compare_magnitude(calc::kExtPosZero, Ext80{0, 1}), -1);
}

// ---------------------------------------------- the evaluation of a command

TEST(Evaluate, RoundsTheExactResultOnceToExtended) {
  // 1 + (2^-53 + 2^-64): extended keeps 1 + 2^-53 (a tie, to even), and the
  // double store then ties again, to 1. One rounding straight to double would
  // have given 1 + 2^-52: the two-step result is the one that counts.
  const double b = std::ldexp(1.0, -53) + std::ldexp(1.0, -64);
  EXPECT_EQ(calc::evaluate(calc::Operation::kAdd, 1.0, b), ext_normal(false, 0, kIntBit | 0x400));
  EXPECT_EQ(calc::StoreDouble(calc::evaluate(calc::Operation::kAdd, 1.0, b)), 1.0);
  std::mt19937_64 rng(99);
  for (int i = 0; i < 20000; ++i) {
    // The remainder is taken before the sign is joined in, so the magnitude is any bit pattern
    // below that of infinity: each finite double can occur, subnormals and zero included.
    const double x = double_of_bits(rng() % 0x7FF0000000000000ull | (rng() & kNegZeroBits));
    const double y = double_of_bits(rng() % 0x7FF0000000000000ull | (rng() & kNegZeroBits));
    // Doubles convert to extended without rounding, so the oracle starts from the same operands as
    // evaluate and only the rounding of the operation is compared.
    const Ext80 ex = calc_test::oracle_ext_from_double(x), ey = calc_test::oracle_ext_from_double(y);
    ASSERT_EQ(calc::evaluate(calc::Operation::kAdd, x, y), calc_test::oracle_add(ex, ey).value) << hex_of(x) << hex_of(y);
    ASSERT_EQ(calc::evaluate(calc::Operation::kSubtract, x, y), calc_test::oracle_sub(ex, ey).value);
    ASSERT_EQ(calc::evaluate(calc::Operation::kMultiply, x, y), calc_test::oracle_mul(ex, ey).value);
    if (y != 0) {
      ASSERT_EQ(calc::evaluate(calc::Operation::kDivide, x, y), calc_test::oracle_div(ex, ey).value);
    }
  }
}

TEST(Evaluate, ResultsNearTheDoubleEdges) {
  EXPECT_EQ(calc::StoreDouble(calc::evaluate(calc::Operation::kAdd, DBL_MAX, 0.0)), DBL_MAX);
  // 1E-200 squared is zero, 1E-160 squared the subnormal 2024 x 2^-1074, neither a failure.
  EXPECT_EQ(bits_of(calc::StoreDouble(calc::evaluate(calc::Operation::kMultiply, 1e-200, 1e-200))), 0u);
  EXPECT_EQ(calc::StoreDouble(calc::evaluate(calc::Operation::kMultiply, 1e-160, 1e-160)), std::ldexp(2024.0, -1074));
  // 10^309 is well inside the extended range but above the largest double, about 1.8 x 10^308. The
  // next two cases reach 2 x 10^308 in size by addition and subtraction, and the last about 5 x
  // 10^320 through a subnormal divisor.
  EXPECT_THROW(calc::StoreDouble(calc::evaluate(calc::Operation::kMultiply, 1e308, 10.0)), calc::EOverflow);
  EXPECT_THROW(calc::StoreDouble(calc::evaluate(calc::Operation::kAdd, 1e308, 1e308)), calc::EOverflow);
  EXPECT_THROW(calc::StoreDouble(calc::evaluate(calc::Operation::kSubtract, -1e308, 1e308)), calc::EOverflow);
  EXPECT_THROW(calc::StoreDouble(calc::evaluate(calc::Operation::kDivide, 5.0, 1e-320)), calc::EOverflow);
}

}  // namespace
