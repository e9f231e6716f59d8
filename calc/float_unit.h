// The floating-point state of the program's one thread.
//
// The arithmetic itself is in software and needs no mode; what remains of a
// floating-point unit is its control word, which records the settings the
// arithmetic implements, and the status flags of masked conditions, which
// collect silently until the next reset.
#pragma once

#include <cstdint>

namespace calc {

// Invalid operation, division by zero and overflow unmasked; denormal operand,
// underflow and inexact masked; 64-bit precision; round to nearest even.
inline constexpr std::uint16_t kControlWord = 0x1332;

struct FloatUnitState {
  std::uint16_t control_word;
  unsigned status;  // FloatFlag bits of masked conditions met since the reset
};

// Brings the state to its start: flags cleared, kControlWord in force.
void fp_reset() noexcept;
FloatUnitState fp_state() noexcept;
// Records masked conditions; called by the stores and the operations.
void fp_note(unsigned flags) noexcept;
// Clears the status flags, as the operand conversion does when it ends.
void fp_clear_status() noexcept;

}  // namespace calc
