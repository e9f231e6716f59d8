/*
 * Carries SIGTERM from handler to event loop over a non-blocking socket pair: the constructor has
 * both ends ready before it installs the handler, and the destructor takes things down in reverse.
 */
#include "termination_signal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace frame {
namespace {

int g_write_fd = -1;

void on_sigterm(int) {
  // Only async-signal-safe calls here; errno belongs to the interrupted code.
  const int saved = errno;
  const char byte = 'T';
  [[maybe_unused]] const ssize_t n = ::write(g_write_fd, &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
  // On failure SIGTERM keeps its previous action, and the destructor finds fds_[0] still negative
  // and returns.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
  g_write_fd = fds_[0];
  notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignal::drain);

  struct sigaction action{};
  action.sa_handler = on_sigterm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
  if (fds_[0] < 0) return;
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  g_write_fd = -1;
  // The notifier must go before the descriptor it watches is closed.
  delete notifier_;
  ::close(fds_[0]);
  ::close(fds_[1]);
}

void TerminationSignal::drain() {
  char bytes[16];
  bool any = false;
  while (::read(fds_[1], bytes, sizeof bytes) > 0) any = true;
  // Three signals before the loop runs leave three bytes, yet one received().
  if (any) emit received();
}

}  // namespace frame
