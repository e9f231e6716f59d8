// The floating-point state of the program's one thread.
//
// The arithmetic itself is in software and needs no mode; what remains of a
// floating-point unit is its control word, which records the settings the
// arithmetic implements, and the status flags of masked conditions, which
// collect silently until the next reset.
//
// Nothing in the program reads this record back: only overflow can stop a
// command, and the store detects it itself. The record is kept because the
// reset, the conversion's clean exit and the silent masked conditions are
// part of how a command behaves, and this is where a check can see them
// (that the reset after a fault and the end of a conversion leave the flags
// clear and kControlWord in force).
#pragma once

#include <cstdint>

namespace calc {

// Invalid operation, division by zero and overflow unmasked; denormal operand,
// underflow and inexact masked; 64-bit precision; round to nearest even.
inline constexpr std::uint16_t kControlWord = 0x1332;

// What fp_state() shows; read by checks only.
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
