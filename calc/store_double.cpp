/*
 * Narrows an extended value to double, raising on overflow.
 */
#include "calc/store_double.h"

#include "calc/errors.h"
#include "calc/float_unit.h"

namespace calc {

double StoreDouble(Ext80 x) {
  unsigned flags = 0;
  const double d = ext_to_double(x, flags);
  if (flags & kFlagOverflow) raise_float_fault(kFlagOverflow);
  // Overflow has already raised above, so only other flags arrive here.
  fp_note(flags);
  return d;
}

}  // namespace calc
