// How the calculator's failures read to the user: in the error box, when a
// command fails, and in the last-resort box, when the window cannot be built.
#pragma once

#include <QString>

#include <exception>

#include "frame/process/application.h"

namespace u_rechner {

// The error box's text for a failure: its message whole (a message may
// quote an operand with any byte in it, a NUL included, which what() would
// cut short), with a full stop added when its last byte sorts after one.
// A failure that is not the calculator's own reads as a German message of
// its kind: "Der Arbeitsspeicher reicht nicht aus." for std::bad_alloc,
// "Ein interner Fehler ist aufgetreten." for any other. A quoted operand
// with any character outside ASCII stands as a bidirectional isolate
// (frame::isolated), so that nothing in it can reorder the message.
QString error_box_text(const std::exception& failure);

// Shows the failure in the error box, captioned with the application title.
void show_failure(const std::exception& failure);

// The last-resort box's naming of a failure: the calculator's own class
// name, or the C++ type's for any other failure, and the message line.
frame::FailureText failure_text(const std::exception& failure);

}  // namespace u_rechner
