// The stored numbers of a calculation and the four operations on them.
//
// Operands and results are held as doubles. An operation widens both exactly
// to the extended format and rounds the exact result once to a 64-bit
// significand; storing that rounds it again, to a double.
#pragma once

#include "ext80.h"

namespace calc {

enum class Operation { kAdd, kSubtract, kMultiply, kDivide };

// The exact result rounded to extended. Cannot fail; a divisor must not be zero.
Ext80 evaluate(Operation op, double a, double b) noexcept;

// The double store as a command uses it: the nearest double, or EOverflow
// (after the floating-point reset) when the value lies at or beyond
// 2^1024 - 2^970.
double StoreDouble(Ext80 x);

}  // namespace calc
