/*
 * Picks the extended-precision routine for an operation and gathers its conditions in a local
 * word, noted once at the end.
 */
#include "calc/arith.h"

#include "calc/float_unit.h"

namespace calc {

Ext80 evaluate(Operation op, double a, double b) noexcept {
  const Ext80 x = ext_from_double(a);
  const Ext80 y = ext_from_double(b);
  unsigned flags = 0;
  Ext80 r;
  switch (op) {
    case Operation::kAdd:
      r = ext_add(x, y, flags);
      break;
    case Operation::kSubtract:
      r = ext_sub(x, y, flags);
      break;
    case Operation::kMultiply:
      r = ext_mul(x, y, flags);
      break;
    case Operation::kDivide:
    // Any other value of op divides too, so r is set on every path.
    default:
      r = ext_div(x, y, flags);
      break;
  }
  fp_note(flags);
  return r;
}

}  // namespace calc
