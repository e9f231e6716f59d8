// Scaling an extended value by a power of ten, the way operand texts and
// results both are: x * 10^n for n > 0 and x / 10^-n for n < 0, in up to
// three steps each rounded to extended, with m = |n|:
//   10^(m mod 32), then 10^(32 * ((m / 32) mod 16)), then 10^(512 * (m / 512)),
// a step being left out when its power is 10^0 (apart from the first,
// where 10^0 changes nothing).
#pragma once

#include <cstdint>

#include "ext80.h"

namespace calc {

// Requires |n| < 5120, the last power with a place in the tables being 10^(4608 + 511).
Ext80 scale_pow10(Ext80 x, std::int32_t n, unsigned& flags) noexcept;

}  // namespace calc
