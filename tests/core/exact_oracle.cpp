/*
 * Finite extended and double inputs are unpacked by exact_of into a sign, a BigUint magnitude and
 * a power of two, combined without loss, and rounded by round_binary; division keeps extra
 * quotient bits and passes a lost remainder on as a sticky flag. round_to_ext joins that rounding
 * to pack_ext, while oracle_to_double runs it with the double's limits. The decimal functions
 * chain these operations in a fixed order, because each step rounds and the order can show in the
 * last bits. BigUint relies on a nonzero top limb, since the limb count decides zero, bit length
 * and the first step of a comparison.
 */
#include "tests/core/exact_oracle.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace calc_test {

// ---------------------------------------------------------------- BigUint

BigUint::BigUint(std::uint64_t v) {
  while (v != 0) {
    limbs_.push_back(static_cast<std::uint32_t>(v));
    v >>= 32;
  }
}

// Restores the rule that the top limb is nonzero after steps that may leave zeros there, such as a
// subtraction or a right shift. It may run down to the empty vector, which is zero.
void BigUint::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

BigUint BigUint::pow10(int n) {
  assert(n >= 0);
  // Building 10^n takes n multiplications over a growing number, so each power is kept after its
  // first use. Callers get a copy and cannot alter the entry.
  static std::map<int, BigUint> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  BigUint r(1);
  for (int i = 0; i < n; ++i) r = r.mul_small(10);
  cache.emplace(n, r);
  return r;
}

BigUint BigUint::from_decimal(std::string_view digits) {
  BigUint r;
  for (char c : digits) {
    assert(c >= '0' && c <= '9');
    // Horner's scheme: "123" runs through 1, 12 and 123. An empty string gives zero, and leading
    // zeros have no effect.
    r = r.mul_small(10) + BigUint(static_cast<std::uint64_t>(c - '0'));
  }
  return r;
}

int BigUint::bit_length() const {
  if (limbs_.empty()) return 0;
  // The lower limbs count in full and the top one only up to its highest set bit: 2^32 is the
  // limbs {0, 1} and gives 32 + 1 = 33.
  return static_cast<int>(32 * (limbs_.size() - 1)) + std::bit_width(limbs_.back());
}

bool BigUint::bit(int i) const {
  if (i < 0) return false;
  const std::size_t limb = static_cast<std::size_t>(i) / 32;
  if (limb >= limbs_.size()) return false;
  return ((limbs_[limb] >> (i % 32)) & 1u) != 0;
}

bool BigUint::any_below(int n) const {
  if (n <= 0) return false;
  const std::size_t full = static_cast<std::size_t>(n) / 32;
  for (std::size_t i = 0; i < full && i < limbs_.size(); ++i) {
    if (limbs_[i] != 0) return true;
  }
  const int rest = n % 32;
  if (rest != 0 && full < limbs_.size()) {
    // The mask keeps the low bits of the limb that n cuts through. For n = 35, limb 0 was checked
    // whole and the mask 7 covers bits 32 to 34.
    if ((limbs_[full] & ((std::uint32_t{1} << rest) - 1)) != 0) return true;
  }
  return false;
}

std::uint64_t BigUint::low64() const {
  std::uint64_t v = 0;
  if (limbs_.size() > 0) v |= limbs_[0];
  if (limbs_.size() > 1) v |= std::uint64_t{limbs_[1]} << 32;
  return v;
}

BigUint BigUint::shl(int n) const {
  assert(n >= 0);
  if (is_zero()) return {};
  BigUint r;
  const int words = n / 32, bits = n % 32;
  r.limbs_.assign(static_cast<std::size_t>(words), 0);
  std::uint32_t carry = 0;
  for (std::uint32_t limb : limbs_) {
    // A whole-limb shift needs its own branch, as the other one would shift a 32-bit limb right by
    // 32, which is undefined.
    if (bits == 0) {
      r.limbs_.push_back(limb);
    } else {
      r.limbs_.push_back((limb << bits) | carry);
      carry = limb >> (32 - bits);
    }
  }
  if (carry != 0) r.limbs_.push_back(carry);
  r.trim();
  return r;
}

BigUint BigUint::shr(int n) const {
  assert(n >= 0);
  const std::size_t words = static_cast<std::size_t>(n) / 32;
  const int bits = n % 32;
  if (words >= limbs_.size()) return {};
  BigUint r;
  for (std::size_t i = words; i < limbs_.size(); ++i) {
    std::uint32_t v = limbs_[i] >> bits;
    if (bits != 0 && i + 1 < limbs_.size()) v |= limbs_[i + 1] << (32 - bits);
    r.limbs_.push_back(v);
  }
  r.trim();
  return r;
}

BigUint BigUint::mul_small(std::uint32_t m) const {
  BigUint r;
  std::uint64_t carry = 0;
  for (std::uint32_t limb : limbs_) {
    // The largest value is (2^32 - 1)^2 + 2^32 - 1, which is below 2^64, so the sum cannot wrap.
    const std::uint64_t t = std::uint64_t{limb} * m + carry;
    r.limbs_.push_back(static_cast<std::uint32_t>(t));
    carry = t >> 32;
  }
  if (carry != 0) r.limbs_.push_back(static_cast<std::uint32_t>(carry));
  r.trim();
  return r;
}

// Independent of the core's 128-bit type, so that the oracle does not share
// its faults: the compiler's own where it has one, else one bit at a time.
BigUint BigUint::div_u64(std::uint64_t d, std::uint64_t& rem) const {
  assert(d != 0);
  BigUint q;
  q.limbs_.assign(limbs_.size(), 0);
  std::uint64_t r = 0;  // always below d
  for (std::size_t i = limbs_.size(); i-- > 0;) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Wide = unsigned __int128;
    const Wide n = (Wide{r} << 32) | limbs_[i];
    // Because r is below d, n is below d x 2^32 and the quotient digit fits one limb.
    q.limbs_[i] = static_cast<std::uint32_t>(n / d);
    r = static_cast<std::uint64_t>(n % d);
#else
    std::uint32_t digit = 0;
    for (int bit = 31; bit >= 0; --bit) {
      const bool carry = (r >> 63) != 0;  // 2r + 1 may pass 2^64, and is then above d
      r = (r << 1) | ((limbs_[i] >> bit) & 1);
      digit <<= 1;
      if (carry || r >= d) {
        // With the carry set, r has lost its bit 64. The unsigned subtraction wraps and still
        // gives the right remainder, since the true difference is below d.
        r -= d;
        digit |= 1;
      }
    }
    q.limbs_[i] = digit;
#endif
  }
  q.trim();
  rem = r;
  return q;
}

BigUint BigUint::div(const BigUint& d, BigUint& rem) const {
  assert(!d.is_zero());
  BigUint q;
  rem = BigUint();
  // Binary long division from the top bit. rem is below d before each step, so 2 rem + 1 is below
  // 2d and one subtraction is enough. For 7 / 2, rem goes 1, 1, 1 and q goes 0, 1, 3. rem is
  // cleared before this loop, so it must not be the same object as the dividend or d.
  for (int i = bit_length() - 1; i >= 0; --i) {
    rem = rem.shl(1);
    if (bit(i)) rem = rem + BigUint(1);
    q = q.shl(1);
    if (compare(rem, d) >= 0) {
      rem = rem - d;
      q = q + BigUint(1);
    }
  }
  return q;
}

std::string BigUint::to_decimal() const {
  if (is_zero()) return "0";
  std::string s;
  BigUint v = *this;
  while (!v.is_zero()) {
    std::uint64_t rem = 0;
    v = v.div_u64(10, rem);
    s.push_back(static_cast<char>('0' + rem));
  }
  std::reverse(s.begin(), s.end());
  return s;
}

int compare(const BigUint& a, const BigUint& b) {
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  for (std::size_t i = a.limbs_.size(); i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

// No trim is needed: at the highest position at least one operand has a nonzero limb, so the sum
// there is either nonzero or produces a carry that becomes the new top limb.
BigUint operator+(const BigUint& a, const BigUint& b) {
  BigUint r;
  const std::size_t n = std::max(a.limbs_.size(), b.limbs_.size());
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t t = carry;
    if (i < a.limbs_.size()) t += a.limbs_[i];
    if (i < b.limbs_.size()) t += b.limbs_[i];
    r.limbs_.push_back(static_cast<std::uint32_t>(t));
    carry = t >> 32;
  }
  if (carry != 0) r.limbs_.push_back(static_cast<std::uint32_t>(carry));
  return r;
}

BigUint operator-(const BigUint& a, const BigUint& b) {
  assert(compare(a, b) >= 0);
  BigUint r;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
    std::int64_t t = static_cast<std::int64_t>(a.limbs_[i]) - borrow;
    if (i < b.limbs_.size()) t -= b.limbs_[i];
    // A negative t borrows 2^32 from the next limb. As a >= b, b has no limbs beyond a's and no
    // borrow is left after the last one.
    borrow = t < 0 ? 1 : 0;
    if (t < 0) t += std::int64_t{1} << 32;
    r.limbs_.push_back(static_cast<std::uint32_t>(t));
  }
  r.trim();
  return r;
}

BigUint operator*(const BigUint& a, const BigUint& b) {
  if (a.is_zero() || b.is_zero()) return {};
  BigUint r;
  r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
  for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
      // The extreme case, (2^32 - 1)^2 + 2 x (2^32 - 1), is exactly 2^64 - 1, so t just fits.
      const std::uint64_t t = std::uint64_t{a.limbs_[i]} * b.limbs_[j] + r.limbs_[i + j] + carry;
      r.limbs_[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    // Earlier rows wrote only below position k, so that limb is still zero here. It takes the
    // whole carry, and the loop below ends after one pass.
    std::size_t k = i + b.limbs_.size();
    while (carry != 0) {
      const std::uint64_t t = std::uint64_t{r.limbs_[k]} + carry;
      r.limbs_[k] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
      ++k;
    }
  }
  r.trim();
  return r;
}

// ------------------------------------------------------- exact values

namespace {

// The extended format: a value is sig x 2^(e - 16383 - 63), where e is the
// biased exponent, and 1 for a subnormal (biased exponent 0).
constexpr int kExtPrecision = 64;
constexpr std::int64_t kExtMinQuantum = 1 - 16383 - 63;  // 2^-16445, the subnormal step
constexpr std::int64_t kExtMaxLead = 16383;              // largest 2^k below the maximum
constexpr int kDoublePrecision = 53;
constexpr std::int64_t kDoubleMinQuantum = -1074;
constexpr std::int64_t kDoubleMaxLead = 1023;

struct Rounded {
  std::uint64_t r = 0;  // the rounded significand, a multiple count of 2^q
  std::int64_t q = 0;
  bool inexact = false;
  bool overflow = false;
};

// Rounds mag x 2^e (+ sticky) to `precision` bits, no quantum below 2^min_q,
// overflow when the rounded leading bit lies above 2^max_lead.
Rounded round_binary(const BigUint& mag, std::int64_t e, bool sticky, int precision,
                     std::int64_t min_q, std::int64_t max_lead) {
  Rounded out;
  if (mag.is_zero()) {
    out.q = min_q;
    out.inexact = sticky;
    return out;
  }
  // lead is the exponent of the top set bit, and q is placed so that r gets `precision` bits, or
  // fewer where min_q holds it up (subnormals). For a double and 2^53 + 1: lead is 53, q is 1, r
  // is 2^52 with the half bit set and nothing below it, so the even r stays.
  const std::int64_t lead = e + mag.bit_length() - 1;
  out.q = std::max<std::int64_t>(lead - (precision - 1), min_q);
  if (e >= out.q) {
    // Exact. A sticky remainder must lie far below the quantum to be decided
    // here; the callers pass one only with two hundred extra bits.
    assert(!sticky);
    out.r = mag.shl(static_cast<int>(e - out.q)).low64();
  } else {
    const std::int64_t shift64 = out.q - e;
    // Here the value is below a quarter of the quantum. Leaving early also keeps the shift small
    // enough for the conversion to int below.
    if (shift64 > mag.bit_length() + 1) {
      // Far below half a quantum: rounds to zero.
      out.r = 0;
      out.inexact = true;
      return out;
    }
    const int shift = static_cast<int>(shift64);
    out.r = mag.shr(shift).low64();
    const bool half = mag.bit(shift - 1);
    const bool rest = mag.any_below(shift - 1) || sticky;
    out.inexact = half || rest;
    if (half && (rest || (out.r & 1u) != 0)) {
      ++out.r;
      // Rounding up an all-ones significand gives 2^precision, which for 64 bits wraps to 0. The
      // same value is then written as the leading bit alone with the next higher q.
      if (precision < 64 ? out.r == (std::uint64_t{1} << precision) : out.r == 0) {
        out.r = std::uint64_t{1} << (precision - 1);
        ++out.q;
      }
    }
  }
  // The check comes after rounding, so a value that only reaches the next power of two by rounding
  // up also counts as overflow.
  if (out.r != 0) {
    const std::int64_t new_lead = out.q + std::bit_width(out.r) - 1;
    out.overflow = new_lead > max_lead;
  }
  return out;
}

ExtResult pack_ext(bool neg, const Rounded& rd) {
  ExtResult res;
  res.inexact = rd.inexact;
  res.overflow = rd.overflow;
  const std::uint16_t sign = neg ? calc::Ext80::kSignMask : 0;
  if (rd.overflow) {
    res.value = calc::Ext80{static_cast<std::uint16_t>(sign | calc::Ext80::kExpMask), calc::Ext80::kIntegerBit};
  } else if ((rd.r & calc::Ext80::kIntegerBit) != 0) {
    // The inverse of exact_of. The smallest quantum, -16445, gives a biased exponent of 1, so a
    // subnormal that rounds up to the integer bit becomes the smallest normal value.
    const std::int64_t biased = rd.q + 63 + 16383;
    assert(biased >= 1 && biased <= calc::Ext80::kMaxBiasedExp);
    res.value = calc::Ext80{static_cast<std::uint16_t>(sign | biased), rd.r};
  } else {
    assert(rd.r == 0 || rd.q == kExtMinQuantum);
    res.value = calc::Ext80{sign, rd.r};
  }
  return res;
}

// Brings two exact values to one exponent.
void align(Exact& a, Exact& b) {
  // Zero takes over the other exponent. Otherwise its own, -16445, would force a needless shift of
  // the other magnitude by up to some 32,000 bits.
  if (a.mag.is_zero()) a.exp2 = b.exp2;
  if (b.mag.is_zero()) b.exp2 = a.exp2;
  if (a.exp2 > b.exp2) {
    a.mag = a.mag.shl(static_cast<int>(a.exp2 - b.exp2));
    a.exp2 = b.exp2;
  } else if (b.exp2 > a.exp2) {
    b.mag = b.mag.shl(static_cast<int>(b.exp2 - a.exp2));
    b.exp2 = a.exp2;
  }
}

}  // namespace

Exact exact_of(calc::Ext80 x) {
  assert(x.is_finite());
  Exact e;
  e.neg = x.sign();
  e.mag = BigUint(x.sig);
  // The extended significand stores its integer bit, so unlike in the double version below nothing
  // has to be added, and only the exponent field 0 needs to be read as 1.
  const int biased = x.biased_exp() == 0 ? 1 : x.biased_exp();
  e.exp2 = biased - 16383 - 63;
  return e;
}

Exact exact_of(double d) {
  assert(std::isfinite(d));
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  Exact e;
  e.neg = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t frac = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) frac |= std::uint64_t{1} << 52;
  e.mag = BigUint(frac);
  e.exp2 = (biased == 0 ? 1 : biased) - 1023 - 52;
  return e;
}

calc::Ext80 nearest_ext_of_decimal(std::string_view digits, int n, bool negative) {
  const BigUint mag = BigUint::from_decimal(digits);
  if (n >= 0) return round_to_ext(negative, mag * BigUint::pow10(n), 0).value;
  // Enough extra quotient bits that the kept 64 and the rounding bits are exact.
  const int extra = 200 + 4 * (-n);
  BigUint rem;
  // 10^-n is below 2^(4 x -n), so for a nonzero mag the quotient keeps at least 200 bits. The
  // remainder can then only decide between a tie and a value just above it, which is what the
  // sticky flag tells.
  const BigUint q = mag.shl(extra).div(BigUint::pow10(-n), rem);
  return round_to_ext(negative, q, -extra, !rem.is_zero()).value;
}

ExtResult round_to_ext(bool neg, const BigUint& mag, std::int64_t exp2, bool sticky) {
  return pack_ext(neg, round_binary(mag, exp2, sticky, kExtPrecision, kExtMinQuantum, kExtMaxLead));
}

ExtResult oracle_add(calc::Ext80 a, calc::Ext80 b) {
  Exact x = exact_of(a), y = exact_of(b);
  align(x, y);
  if (x.neg == y.neg) {
    const BigUint sum = x.mag + y.mag;
    // Zero plus zero keeps the common sign.
    return round_to_ext(x.neg, sum, x.exp2);
  }
  const int c = compare(x.mag, y.mag);
  if (c == 0) return ExtResult{calc::kExtPosZero, false, false};  // exact cancellation: +0
  if (c > 0) return round_to_ext(x.neg, x.mag - y.mag, x.exp2);
  return round_to_ext(y.neg, y.mag - x.mag, x.exp2);
}

// Flipping the sign also works for zeros: (-0) - (+0) becomes (-0) + (-0), which stays -0.
ExtResult oracle_sub(calc::Ext80 a, calc::Ext80 b) { return oracle_add(a, b.negated()); }

ExtResult oracle_mul(calc::Ext80 a, calc::Ext80 b) {
  const Exact x = exact_of(a), y = exact_of(b);
  return round_to_ext(x.neg != y.neg, x.mag * y.mag, x.exp2 + y.exp2);
}

ExtResult oracle_div(calc::Ext80 a, calc::Ext80 b) {
  assert(!b.is_zero());
  const Exact x = exact_of(a), y = exact_of(b);
  const bool neg = x.neg != y.neg;
  if (x.mag.is_zero()) return round_to_ext(neg, BigUint(), 0);
  // Two hundred extra quotient bits: guard, round and a remainder flag far
  // below the 64 bits kept, for any subnormal dividend or divisor.
  constexpr int kExtra = 200;
  std::uint64_t rem = 0;
  const BigUint q = x.mag.shl(kExtra).div_u64(b.sig, rem);
  // The scaling by 2^200 is taken back in the exponent. Even 1 / (2^64 - 1) leaves a quotient
  // above 2^135, so a sticky remainder never meets the exact branch of round_binary.
  return round_to_ext(neg, q, x.exp2 - kExtra - y.exp2, rem != 0);
}

calc::Ext80 oracle_ext_from_double(double d) {
  const Exact e = exact_of(d);
  const ExtResult r = round_to_ext(e.neg, e.mag, e.exp2);
  assert(!r.inexact);
  return r.value;
}

calc::Ext80 oracle_pow10(int n) { return round_to_ext(false, BigUint::pow10(n), 0).value; }

DoubleResult oracle_to_double(calc::Ext80 x) {
  const Exact e = exact_of(x);
  const Rounded rd = round_binary(e.mag, e.exp2, false, kDoublePrecision, kDoubleMinQuantum, kDoubleMaxLead);
  DoubleResult out;
  out.overflow = rd.overflow;
  out.inexact = rd.inexact;
  if (rd.overflow) {
    out.value = HUGE_VAL;
  } else {
    // r has at most 53 bits and q is at least -1074, so neither the conversion nor ldexp rounds a
    // second time.
    out.value = std::ldexp(static_cast<double>(rd.r), static_cast<int>(rd.q));
  }
  if (e.neg) out.value = -out.value;
  return out;
}

std::uint64_t oracle_round_to_uint64(calc::Ext80 x) {
  const Exact e = exact_of(x);
  assert(!e.neg || e.mag.is_zero());
  if (e.exp2 >= 0) return e.mag.shl(static_cast<int>(e.exp2)).low64();
  const std::int64_t shift64 = -e.exp2;
  if (shift64 > e.mag.bit_length() + 1) return 0;
  const int shift = static_cast<int>(shift64);
  std::uint64_t r = e.mag.shr(shift).low64();
  const bool half = e.mag.bit(shift - 1);
  const bool rest = e.mag.any_below(shift - 1);
  // 2.5 has r = 2 with only the half bit set and stays 2, while 3.5 goes from 3 to 4.
  if (half && (rest || (r & 1u) != 0)) ++r;
  return r;
}

namespace {
// Compares |mag x 2^e| with 10^p exactly.
int compare_with_pow10(const BigUint& mag, std::int64_t e, int p) {
  // Negative powers move to the other side, so both sides are integers. For e = -52 and p = -1 the
  // comparison is mag x 10 against 2^52.
  BigUint lhs = mag, rhs(1);
  if (p >= 0) {
    rhs = BigUint::pow10(p);
  } else {
    lhs = lhs * BigUint::pow10(-p);
  }
  if (e >= 0) {
    lhs = lhs.shl(static_cast<int>(e));
  } else {
    rhs = rhs.shl(static_cast<int>(-e));
  }
  return compare(lhs, rhs);
}
}  // namespace

int exact_decimal_exponent(double v) {
  const Exact e = exact_of(v);
  assert(!e.mag.is_zero());
  // A first guess from the binary exponent, then exact steps.
  const std::int64_t lead = e.exp2 + e.mag.bit_length() - 1;
  // The factor is the decimal logarithm of 2. For v = 12, lead is 3 and the guess is 1; since 12
  // >= 10^1, the second loop moves E to 2, and 12 < 10^2 ends it.
  int E = static_cast<int>(std::floor(static_cast<double>(lead) * 0.30102999566398120)) + 1;
  while (compare_with_pow10(e.mag, e.exp2, E - 1) < 0) --E;
  while (compare_with_pow10(e.mag, e.exp2, E) >= 0) ++E;
  return E;
}

OracleConverted oracle_convert(std::string_view digits, std::int64_t n, bool negative) {
  OracleConverted out;
  const calc::Ext80 ten = oracle_pow10(1);
  calc::Ext80 x = calc::kExtPosZero;
  for (char c : digits) {
    // Product and sum are each rounded, so a long digit string can end away from the nearest value
    // that nearest_ext_of_decimal gives. Up to nineteen digits every step is exact.
    ExtResult t = oracle_mul(x, ten);
    if (t.overflow) return OracleConverted{calc_test::kExtPosInf, true};
    const calc::Ext80 digit = round_to_ext(false, BigUint(static_cast<std::uint64_t>(c - '0')), 0).value;
    t = oracle_add(t.value, digit);
    if (t.overflow) return OracleConverted{calc_test::kExtPosInf, true};
    x = t.value;
  }
  if (n <= -5120) {
    x = calc::kExtPosZero;
  } else {
    // The exponent is split into three powers, applied from the smallest up with a rounding after
    // each. For m = 1000 they are 8, 480 and 512.
    const std::int64_t m = n < 0 ? -n : n;
    const int steps[3] = {static_cast<int>(m % 32), static_cast<int>(32 * ((m / 32) % 16)),
                          static_cast<int>(512 * (m / 512))};
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && steps[i] == 0) continue;
      const calc::Ext80 p = oracle_pow10(steps[i]);
      const ExtResult t = n >= 0 ? oracle_mul(x, p) : oracle_div(x, p);
      if (t.overflow) return OracleConverted{calc_test::kExtPosInf, true};
      x = t.value;
    }
  }
  out.value = negative ? x.negated() : x;
  return out;
}

OracleDecimal round_eighteen_digits(bool negative, std::uint64_t n18, int exponent) {
  std::string d = std::to_string(n18);
  assert(d.size() == 18);
  OracleDecimal out;
  out.negative = negative;
  std::string digits = d.substr(0, 15);
  // Only the sixteenth digit decides; the last two are ignored. 123456789012345678 has a 6 there
  // and gives 123456789012346.
  if (d[15] >= '5') {
    int i = 14;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    // Fifteen nines have all turned to zeros. As the digits stand behind the point, the result is
    // a single 1 with the exponent one higher.
    if (i < 0) {
      digits.assign(1, '1');
      ++exponent;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  out.digits = digits;
  out.exponent = exponent;
  return out;
}

OracleDecimal oracle_decimal_form(double v) {
  if (v == 0) return {};
  const bool negative = v < 0;
  int E = exact_decimal_exponent(v);
  const calc::Ext80 mag = oracle_ext_from_double(std::fabs(v));
  // Scales |v| to an integer part of eighteen digits. For v = 0.5, E is 0, k is 18 and x becomes 5
  // x 10^17.
  const int k = 18 - E;
  const int m = k < 0 ? -k : k;
  calc::Ext80 x = mag;
  const calc::Ext80 p1 = oracle_pow10(m % 32);
  x = (k >= 0 ? oracle_mul(x, p1) : oracle_div(x, p1)).value;
  if (m / 32 != 0) {
    const calc::Ext80 p2 = oracle_pow10(32 * (m / 32));
    x = (k >= 0 ? oracle_mul(x, p2) : oracle_div(x, p2)).value;
  }
  std::uint64_t n = oracle_round_to_uint64(x);
  // Rounding can reach 10^18, which has nineteen digits. One digit moves to the exponent, as
  // round_eighteen_digits requires exactly eighteen.
  if (n == 1000000000000000000ull) {
    n = 100000000000000000ull;
    ++E;
  }
  return round_eighteen_digits(negative, n, E);
}

std::string write_general(const OracleDecimal& form, char separator) {
  if (form.digits.empty()) return "0";
  std::string s;
  if (form.negative) s.push_back('-');
  const int E = form.exponent;
  const int n = static_cast<int>(form.digits.size());
  if (E > 15 || E < -3) {
    s.push_back(form.digits[0]);
    if (n > 1) {
      s.push_back(separator);
      s.append(form.digits, 1);
    }
    s.push_back('E');
    // The form means 0.digits x 10^E, and here the separator follows the first digit, so the
    // printed exponent is one less: E = 16 with digits "12" ends in E15.
    s.append(std::to_string(E - 1));
  } else if (E >= 1) {
    // Places before the separator that have no digit are filled with zeros: "12" with E = 3
    // becomes 120.
    for (int i = 0; i < E; ++i) s.push_back(i < n ? form.digits[static_cast<std::size_t>(i)] : '0');
    if (n > E) {
      s.push_back(separator);
      s.append(form.digits, static_cast<std::size_t>(E));
    }
  } else {
    s.push_back('0');
    s.push_back(separator);
    // "5" with E = -2 gets two zeros after the separator, for 0.005.
    s.append(static_cast<std::size_t>(-E), '0');
    s.append(form.digits);
  }
  return s;
}

std::string hex_of(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  char buf[64];
  std::snprintf(buf, sizeof buf, "0x%016llX (%.17g)", static_cast<unsigned long long>(bits), d);
  return buf;
}

std::string hex_of(calc::Ext80 x) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "0x%04X:%016llX", static_cast<unsigned>(x.sign_exp),
                static_cast<unsigned long long>(x.sig));
  return buf;
}

}  // namespace calc_test
