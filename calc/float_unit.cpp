#include "calc/float_unit.h"

namespace calc {
namespace {
// The program has one thread; a thread_local keeps helper threads of tests
// from sharing it all the same.
thread_local FloatUnitState state{kControlWord, 0};
}  // namespace

void fp_reset() noexcept { state = FloatUnitState{kControlWord, 0}; }
FloatUnitState fp_state() noexcept { return state; }
void fp_note(unsigned flags) noexcept { state.status |= flags; }
void fp_clear_status() noexcept { state.status = 0; }

}  // namespace calc
