// The double store: how a converted operand or a computed result is kept.
#pragma once

#include "calc/ext80.h"

namespace calc {

// The double store as a command uses it: the nearest double, or EOverflow
// (after the floating-point reset) when the value lies at or beyond
// 2^1024 - 2^970.
double StoreDouble(Ext80 x);

}  // namespace calc
