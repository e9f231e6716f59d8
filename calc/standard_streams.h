// The three standard descriptors, held on to for the whole run.
//
// A program started with standard input, output or error closed (`2>&-`)
// would hand that number to the next descriptor it opens: a socket, a file,
// a pipe. Whatever is then written "to standard error" lands there. Both
// programs therefore call hold_standard_streams() first thing in main.
#pragma once

namespace calc {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, in
// the direction that keeps the stream failing as a closed one does: standard
// input for writing only, standard output and error for reading only. A
// read or write on such a stream thus fails with EBADF, as before, while no
// later descriptor can take its number.
void hold_standard_streams() noexcept;

}  // namespace calc
