// How the program ends when it cannot go on: for want of memory that one of
// its own calls saw refused, or without a display. Each says why in one
// German line on standard error, "NAME: reason", and ends with exit code 1.
//
// A crash is not among them: SIGSEGV, SIGBUS and SIGABRT keep their default
// action and their core dump, whatever the address space left. A library
// that is refused memory and then crashes ends as the crash it is; guessing
// "memory" from the state of the process would mislead whoever looks for
// the fault.
#pragma once

namespace frame {

// Names the program in every line below (the program file's name from
// `program_path`) and makes a failure to allocate that nobody catches, on
// any thread and at any moment, end the program with exit code 1 and the
// line "NAME: Der Arbeitsspeicher reicht nicht aus: …" on standard error,
// where the C++ library would abort with an English text. main calls it
// first; the application calls it again, harmlessly.
void end_when_memory_runs_out(const char* program_path);

// Whether the address space is so nearly used up that no 64 MiB of it can
// be reserved, as every new thread's heap needs. Reserving takes no memory,
// so the answer holds with memory overcommitted or not. The reservation is
// itself an allocation refused or granted; only callers that have seen a
// failure of their own ask it, to tell which failure it was.
bool address_space_exhausted();

// Ends the program at once with 1, saying `reason` (from process_texts.h).
[[noreturn]] void cannot_go_on(const char* reason);
// The same for want of memory; `what_failed` says how it showed.
[[noreturn]] void out_of_memory(const char* what_failed);

// Writes "NAME: reason" and a line feed to standard error and ends the
// process at once with `code`. Safe in a signal handler.
[[noreturn]] void say_and_exit(const char* reason, int code);

}  // namespace frame
