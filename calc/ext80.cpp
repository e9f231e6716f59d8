#include "calc/ext80.h"

#include <bit>
#include <cassert>
#include <utility>

namespace calc {
namespace {

constexpr int kBias = Ext80::kBias;
// Unbiased exponent of the integer bit of a subnormal: biased exponent 1.
constexpr int kMinExp = 1 - kBias;

// A finite nonzero value as sign x sig x 2^(exp - 63), with bit 63 of sig set.
struct Unpacked {
  bool sign;
  int exp;
  std::uint64_t sig;
};

Unpacked unpack(Ext80 x) {
  int exp = x.biased_exp() - kBias;
  std::uint64_t sig = x.sig;
  if (x.biased_exp() == 0) {
    // Subnormal: its unit is that of biased exponent 1.
    const int shift = std::countl_zero(sig);
    sig <<= shift;
    exp = kMinExp - shift;
  }
  return Unpacked{x.sign(), exp, sig};
}

// Shifts right by `count`, folding every bit shifted out into bit 0 so that
// rounding still sees whether the value was exact.
u128 shift_right_jam(u128 v, int count) {
  if (count <= 0) return v;
  if (count >= 128) return v != 0 ? 1 : 0;
  const u128 lost = v & ((u128{1} << count) - 1);
  return (v >> count) | (lost != 0 ? 1 : 0);
}

// The one rounding exit of the extended format. The exact result is
// sign x sig x 2^(exp - 127): bit 127 of sig is its leading bit (or sig is 0),
// and bit 0 may carry the sticky bit of anything below. Rounds to a 64-bit
// significand, to nearest with ties to even, through the subnormal range.
Ext80 round_pack_ext(bool sign, int exp, u128 sig, unsigned& flags) {
  const std::uint16_t sign_bit = sign ? Ext80::kSignMask : 0;
  if (sig == 0) return Ext80{sign_bit, 0};
  int biased = exp + kBias;
  bool tiny = false;
  if (biased < 1) {
    // Below the normal range: keep the unit of biased exponent 1.
    sig = shift_right_jam(sig, 1 - biased);
    biased = 0;
    tiny = true;
  }
  std::uint64_t hi = static_cast<std::uint64_t>(sig >> 64);
  const std::uint64_t lo = static_cast<std::uint64_t>(sig);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  if (lo != 0) {
    flags |= kFlagInexact;
    if (tiny) flags |= kFlagUnderflow;
    if (lo > kHalf || (lo == kHalf && (hi & 1) != 0)) {
      ++hi;
      if (hi == 0) {  // carried out of the top: 2^64 -> 2^63 one binade up
        hi = kHalf;
        ++biased;
      }
    }
  }
  // A subnormal that rounded up to the integer bit has become normal.
  if (biased == 0 && (hi & kHalf) != 0) biased = 1;
  if (biased > Ext80::kMaxBiasedExp) {
    flags |= kFlagOverflow | kFlagInexact;
    return Ext80{static_cast<std::uint16_t>(sign_bit | Ext80::kExpMask), Ext80::kIntegerBit};
  }
  return Ext80{static_cast<std::uint16_t>(sign_bit | biased), hi};
}

// Normalises sig so that bit 127 is set, adjusting exp, then rounds.
Ext80 normalize_round_pack(bool sign, int exp, u128 sig, unsigned& flags) {
  if (sig == 0) return round_pack_ext(sign, exp, 0, flags);
  const std::uint64_t top = static_cast<std::uint64_t>(sig >> 64);
  const int lead = top != 0 ? std::countl_zero(top) : 64 + std::countl_zero(static_cast<std::uint64_t>(sig));
  return round_pack_ext(sign, exp - lead, sig << lead, flags);
}

// num / d for a quotient known to fit 64 bits (num < d x 2^64), with the
// remainder. Exact integer arithmetic, so every CPU gives the same bits; on
// x86-64 the processor's own 128-by-64 division does it in one instruction
// (not where the portable 128-bit type is forced: that build is to run what a
// 32-bit machine runs).
std::uint64_t divide_128_by_64(u128 num, std::uint64_t d, std::uint64_t& rem) {
#if defined(__x86_64__) && defined(RECHNER_U128_BUILT_IN)
  std::uint64_t q;
  std::uint64_t hi = static_cast<std::uint64_t>(num >> 64);
  std::uint64_t lo = static_cast<std::uint64_t>(num);
  __asm__("divq %[d]" : "=a"(q), "=d"(hi) : [d] "r"(d), "a"(lo), "d"(hi));
  rem = hi;
  return q;
#else
  return narrow_quotient(num, d, rem);
#endif
}

Ext80 add_magnitudes(bool sign, Unpacked a, Unpacked b, unsigned& flags) {
  // Requires a.exp >= b.exp. Significands sit at bits 126..63 so the sum has
  // room for its carry at bit 127 and 63 bits below for rounding.
  const u128 sa = u128{a.sig} << 63;
  const u128 sb = shift_right_jam(u128{b.sig} << 63, a.exp - b.exp);
  return normalize_round_pack(sign, a.exp + 1, sa + sb, flags);
}

Ext80 sub_magnitudes(bool sign, Unpacked a, Unpacked b, unsigned& flags) {
  // Requires |a| >= |b|. An exponent gap of two or more loses at most one
  // leading bit, leaving 62 guard bits above the sticky bit; a smaller gap
  // shifts nothing out.
  const u128 sa = u128{a.sig} << 63;
  const u128 sb = shift_right_jam(u128{b.sig} << 63, a.exp - b.exp);
  return normalize_round_pack(sign, a.exp + 1, sa - sb, flags);
}

Ext80 add_signed(Ext80 a, bool b_negated, Ext80 b, unsigned& flags) {
  const bool sign_a = a.sign();
  const bool sign_b = b.sign() != b_negated;
  if (a.is_zero() && b.is_zero()) {
    // Two zeros: -0 only when both are negative (round to nearest).
    return (sign_a && sign_b) ? kExtNegZero : kExtPosZero;
  }
  if (b.is_zero()) return a;
  if (a.is_zero()) return sign_b == b.sign() ? b : b.negated();
  Unpacked ua = unpack(a);
  Unpacked ub = unpack(b);
  if (sign_a == sign_b) {
    if (ua.exp < ub.exp) std::swap(ua, ub);
    return add_magnitudes(sign_a, ua, ub, flags);
  }
  const int cmp = ext_compare_magnitude(a, b);
  if (cmp == 0) return kExtPosZero;  // x - x is +0 under round to nearest
  if (cmp > 0) return sub_magnitudes(sign_a, ua, ub, flags);
  return sub_magnitudes(sign_b, ub, ua, flags);
}

}  // namespace

int ext_compare_magnitude(Ext80 a, Ext80 b) noexcept {
  // For finite values the biased exponent and then the significand order the
  // magnitudes, subnormals included (their exponent field is the smallest).
  if (a.biased_exp() != b.biased_exp()) return a.biased_exp() < b.biased_exp() ? -1 : 1;
  if (a.sig != b.sig) return a.sig < b.sig ? -1 : 1;
  return 0;
}

Ext80 ext_add(Ext80 a, Ext80 b, unsigned& flags) noexcept { return add_signed(a, false, b, flags); }
Ext80 ext_sub(Ext80 a, Ext80 b, unsigned& flags) noexcept { return add_signed(a, true, b, flags); }

Ext80 ext_mul(Ext80 a, Ext80 b, unsigned& flags) noexcept {
  const bool sign = a.sign() != b.sign();
  if (a.is_zero() || b.is_zero()) return sign ? kExtNegZero : kExtPosZero;
  const Unpacked ua = unpack(a);
  const Unpacked ub = unpack(b);
  // Two significands in [2^63, 2^64) multiply to [2^126, 2^128): exact in 128 bits.
  const u128 product = wide_product(ua.sig, ub.sig);
  return normalize_round_pack(sign, ua.exp + ub.exp + 1, product, flags);
}

namespace {

// The division with `divide(num, d, rem)` as its 128-by-64 integer step.
template <typename Divide>
Ext80 divide_with(Ext80 a, Ext80 b, unsigned& flags, Divide divide) {
  const bool sign = a.sign() != b.sign();
  if (b.is_zero()) {
    flags |= a.is_zero() ? kFlagInvalid : kFlagDivByZero;
    return a.is_zero() ? kExtDefaultNaN : Ext80{static_cast<std::uint16_t>((sign ? Ext80::kSignMask : 0) | Ext80::kExpMask), Ext80::kIntegerBit};
  }
  if (a.is_zero()) return sign ? kExtNegZero : kExtPosZero;
  const Unpacked ua = unpack(a);
  const Unpacked ub = unpack(b);
  // 64 quotient bits with the leading one at bit 63: a.sig / b.sig lies in
  // (1/2, 2), so the numerator is shifted by 63 when a.sig >= b.sig and by 64
  // otherwise.
  int exp = ua.exp - ub.exp;
  u128 num;
  if (ua.sig >= ub.sig) {
    num = u128{ua.sig} << 63;
  } else {
    num = u128{ua.sig} << 64;
    exp -= 1;
  }
  std::uint64_t rem;
  const std::uint64_t q = divide(num, ub.sig, rem);
  // Below the 64 quotient bits only the position of the remainder against
  // half the divisor matters, and whether it is zero: encode that as the
  // low word (more than half: the half bit and a sticky bit; exactly half:
  // the half bit; less: only the sticky bit).
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  std::uint64_t low = 0;
  if (rem != 0) {
    // 2 rem against the divisor, without overflowing: rem < divisor < 2^64.
    const std::uint64_t rest = ub.sig - rem;  // rem > rest <=> 2 rem > divisor
    low = rem > rest ? (kHalf | 1) : rem == rest ? kHalf : 1;
  }
  const u128 quotient = (u128{q} << 64) | low;
  return round_pack_ext(sign, exp, quotient, flags);
}

}  // namespace

Ext80 ext_div(Ext80 a, Ext80 b, unsigned& flags) noexcept {
  return divide_with(a, b, flags, divide_128_by_64);
}

Ext80 ext_div(Ext80 a, const ExtDivisor& b, unsigned& flags) noexcept {
  const std::uint64_t v = b.reciprocal;
  return divide_with(a, b.value, flags, [v](u128 num, std::uint64_t d, std::uint64_t& rem) {
    return divide_by_reciprocal(num, d, v, rem);
  });
}

Ext80 ext_from_uint64(std::uint64_t v) noexcept {
  if (v == 0) return kExtPosZero;
  const int lead = std::countl_zero(v);
  return Ext80{static_cast<std::uint16_t>(kBias + 63 - lead), v << lead};
}

Ext80 ext_from_double(double d) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
  const std::uint16_t sign_bit = (bits >> 63) != 0 ? Ext80::kSignMask : 0;
  const int exp_field = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t frac = bits & ((std::uint64_t{1} << 52) - 1);
  if (exp_field == 0x7FF) {
    // Infinity keeps its sign; a NaN stays quiet with its payload.
    return Ext80{static_cast<std::uint16_t>(sign_bit | Ext80::kExpMask),
                 frac == 0 ? Ext80::kIntegerBit : (Ext80::kIntegerBit | (std::uint64_t{1} << 62) | (frac << 11))};
  }
  if (exp_field == 0) {
    if (frac == 0) return Ext80{sign_bit, 0};
    // A double subnormal is frac x 2^-1074, normal in extended.
    const int lead = std::countl_zero(frac);
    const int exp = -1074 + 63 - lead;
    return Ext80{static_cast<std::uint16_t>(sign_bit | (exp + kBias)), frac << lead};
  }
  const std::uint64_t sig = (frac | (std::uint64_t{1} << 52)) << 11;
  return Ext80{static_cast<std::uint16_t>(sign_bit | (exp_field - 1023 + kBias)), sig};
}

std::uint64_t ext_round_to_uint64(Ext80 x) noexcept {
  assert(x.is_zero() || (x.is_finite() && !x.sign()));
  if (x.is_zero()) return 0;
  const Unpacked u = unpack(x);
  assert(u.exp < 64);
  if (u.exp >= 63) return u.sig;  // already an integer
  if (u.exp < -1) return 0;       // below one half
  // The integer part is sig >> (63 - exp); the rest decides the rounding.
  const int shift = 63 - u.exp;  // 1..64
  const std::uint64_t whole = shift == 64 ? 0 : u.sig >> shift;
  const u128 rest = (u128{u.sig} << (64 - shift)) & ~(~u128{0} << 64);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  const std::uint64_t r = static_cast<std::uint64_t>(rest);
  if (r > kHalf || (r == kHalf && (whole & 1) != 0)) return whole + 1;
  return whole;
}

double ext_to_double(Ext80 x, unsigned& flags) noexcept {
  const int biased = x.biased_exp();
  if (biased >= kBias - 1022 && biased <= kBias + 1022 && (x.sig & Ext80::kIntegerBit) != 0) {
    return ext_to_double_normal(x, flags);
  }
  return ext_to_double_general(x, flags);
}

namespace {

// A double's significand as rounded from a finite nonzero value: `kept`
// holds the integer bit at bit 52 for a normal value (one more bit after a
// carry) and `biased` the double's exponent field, 0 for a subnormal.
struct DoubleParts {
  std::uint64_t kept;
  int biased;
};

// Rounds u to the double's 53 bits, or fewer in the subnormal range, whose
// unit never falls below 2^-1074; ORs in the inexact and underflow
// conditions. The exponent field may come out at 0x7FF or above.
DoubleParts round_to_double_parts(const Unpacked& u, unsigned& flags) {
  int biased = u.exp + 1023;
  int drop = 11;  // bits of the 64-bit significand below the double's last bit
  bool tiny = false;
  if (biased < 1) {
    drop += 1 - biased;
    biased = 0;
    tiny = true;
  }
  std::uint64_t kept = 0;
  bool round_up = false;
  bool inexact = true;
  if (drop > 64) {
    // Everything lies below the smallest subnormal's half unit: 0.
  } else if (drop == 64) {
    // The top bit is the half unit: a tie at exactly 2^-1075 goes to even, 0.
    round_up = u.sig > (std::uint64_t{1} << 63);
  } else {
    kept = u.sig >> drop;
    const std::uint64_t rest = u.sig & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    inexact = rest != 0;
    round_up = rest > half || (rest == half && (kept & 1) != 0);
  }
  if (round_up) ++kept;
  if (inexact) flags |= tiny ? (kFlagInexact | kFlagUnderflow) : kFlagInexact;
  // A carry to bit 53 moves one binade up, and a subnormal reaching bit 52
  // becomes normal.
  if (kept >> 53) {
    kept >>= 1;
    ++biased;
  }
  if (biased == 0 && (kept >> 52) != 0) biased = 1;
  return DoubleParts{kept, biased};
}

}  // namespace

// The one rounding exit of the double format and the only place its
// overflow bound lives.
double ext_to_double_general(Ext80 x, unsigned& flags) noexcept {
  const std::uint64_t sign_bit = x.sign() ? std::uint64_t{1} << 63 : 0;
  constexpr std::uint64_t kInfBits = std::uint64_t{0x7FF} << 52;
  if (!x.is_finite()) {
    // No command stores an infinity or a NaN (conversions and operations give
    // finite values); the rounding covers them only so that it is total: an
    // infinity stays one, a NaN becomes the quiet NaN of its sign.
    const std::uint64_t bits = x.is_inf() ? (sign_bit | kInfBits) : (sign_bit | kInfBits | (std::uint64_t{1} << 51));
    return std::bit_cast<double>(bits);
  }
  if (x.is_zero()) return std::bit_cast<double>(sign_bit);
  const DoubleParts d = round_to_double_parts(unpack(x), flags);
  // 2^1024 - 2^970, the midpoint between the largest double and 2^1024, and
  // everything above it rounds to a biased exponent of 2047.
  if (d.biased >= 0x7FF) {
    flags |= kFlagOverflow | kFlagInexact;
    return std::bit_cast<double>(sign_bit | kInfBits);
  }
  const std::uint64_t frac = d.kept & ((std::uint64_t{1} << 52) - 1);
  return std::bit_cast<double>(sign_bit | (static_cast<std::uint64_t>(d.biased) << 52) | frac);
}

}  // namespace calc
