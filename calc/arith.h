// The four operations on the stored numbers of a calculation.
//
// Operands and results are held as doubles. An operation widens both exactly
// to the extended format and rounds the exact result once to a 64-bit
// significand; storing that (StoreDouble, store_double.h) rounds it again,
// to a double.
#pragma once

#include "calc/ext80.h"

namespace calc {

enum class Operation { kAdd, kSubtract, kMultiply, kDivide };

// The exact result rounded to extended. Cannot fail; a divisor must not be zero.
Ext80 evaluate(Operation op, double a, double b) noexcept;

}  // namespace calc
