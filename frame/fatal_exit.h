// How the program ends when it cannot go on: for want of memory, on any
// thread and at any moment, or without a display. Each says why in one
// German line on standard error, "NAME: reason", and ends with exit code 1.
#pragma once

namespace frame {

// Makes a failure to allocate memory that nobody catches, on any thread and
// at any moment, end the program with exit code 1 and the line
// "NAME: Der Arbeitsspeicher reicht nicht aus: …" on standard error, where
// the C++ library would abort with an English text. The same for a C
// library's abort() or crash once the address space is used up. NAME is the
// program file's name from `program_path`. main calls it first; the
// application calls it again, harmlessly.
void end_when_memory_runs_out(const char* program_path);

// Whether the address space is so nearly used up that no 64 MiB of it can
// be reserved, as every new thread's heap needs. Reserving takes no memory,
// so the answer holds with memory overcommitted or not. Safe in a signal
// handler.
bool address_space_exhausted();

// Ends the program at once with 1, saying `reason` (from frame_texts.h).
[[noreturn]] void cannot_go_on(const char* reason);
// The same for want of memory; `what_failed` says how it showed.
[[noreturn]] void out_of_memory(const char* what_failed);

}  // namespace frame
