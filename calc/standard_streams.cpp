#include "calc/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace calc {

void hold_standard_streams() noexcept {
  // The lowest free descriptor is the one open() returns, so the closed
  // standard ones are filled from 0 upwards.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int flags = (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY;
    const int opened = ::open("/dev/null", flags);
    // Only possible when /dev/null is missing, or when something else is
    // closed beneath us: then give the number back rather than hold another.
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace calc
