// The batch mode's stream: input lines from one file descriptor, answers to
// another, with the companion's rules for line ends, long lines, buffering
// and failures.
//
// - A line ends at a line feed; one carriage return just before it belongs
//   to the line end, so files written with CRLF read as they look. The last
//   line needs no line end.
// - A line longer than kMaxBatchLine bytes (without its line end) is answered
//   "invalid" without being held in memory, and the next line is read.
// - Answers are collected while more input is already at hand and written
//   out before every read that could wait, so that a caller writing one line
//   and waiting for its answer gets it at once, and a file or pipe full of
//   lines costs one write per buffer instead of one per line.
// - The first failed write ends the run.
#pragma once

#include <cstddef>

namespace cli {

// Far above any operand a person or program writes, and small enough that
// answering such a line (which quotes the operand) stays a few times its size.
inline constexpr std::size_t kMaxBatchLine = std::size_t{4} << 20;

struct BatchStreamResult {
  enum Kind { kEnd, kReadFailed, kWriteFailed } kind;
  int error;  // errno of the failed read or write
};

BatchStreamResult answer_batch_stream(int in_fd, int out_fd);

}  // namespace cli
