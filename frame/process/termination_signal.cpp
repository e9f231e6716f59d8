#include "frame/process/termination_signal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "frame/process/fatal_exit.h"
#include "frame/process/process_texts.h"

namespace frame {
namespace {

// Where the program is, as the handler sees it.
enum Stage : int {
  kStarting,  // before any TerminationSignal: end at once
  kLooping,   // a TerminationSignal takes the signals into the loop
  kEnding,    // the loop is over; main is returning
};

// Set before the handler is installed and only changed on the main thread;
// the handler may run on any thread of the process, so it reads each once.
volatile sig_atomic_t g_stage = kStarting;
volatile sig_atomic_t g_requested = 0;
// The socket pair lives as long as the process: a handler running on another
// thread must never write into a descriptor that has been closed and reused.
int g_fds[2] = {-1, -1};
bool g_installed = false;

// The end stays 0, the code a session's log-off expects; the line tells
// whoever reads the log that it was not the orderly one.
void on_watchdog(int) { say_and_exit(kEndOverdue, 0); }

// Only async-signal-safe calls here; errno belongs to the interrupted code.
void on_termination(int) {
  const int saved = errno;
  const int stage = g_stage;
  if (stage == kStarting) _exit(0);
  if (!g_requested) {
    g_requested = 1;
    struct sigaction watchdog{};
    watchdog.sa_handler = on_watchdog;
    sigemptyset(&watchdog.sa_mask);
    ::sigaction(SIGALRM, &watchdog, nullptr);
    ::alarm(kTerminationGraceSeconds);
  }
  if (stage == kLooping) {
    const char byte = 'T';
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
  }
  errno = saved;
}

bool ignored_from_the_start(int signal) {
  struct sigaction current{};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void catch_termination_signals() {
  if (g_installed) return;
  g_installed = true;
  // A signal mask is inherited across exec: a parent that blocked SIGALRM
  // (or the termination signals) would otherwise silence the watchdog, and
  // the program would outlive its grace period for good. Unblocked here,
  // before any thread exists, every thread started later inherits it so.
  sigset_t needed;
  sigemptyset(&needed);
  for (const int signal : {SIGALRM, SIGTERM, SIGINT, SIGHUP}) sigaddset(&needed, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &needed, nullptr);

  [[maybe_unused]] const int made =
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds);

  struct sigaction action{};
  action.sa_handler = on_termination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    if (signal != SIGTERM && ignored_from_the_start(signal)) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
  catch_termination_signals();
  if (g_fds[1] >= 0) {
    notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignal::drain);
  }
  g_stage = kLooping;
}

TerminationSignal::~TerminationSignal() { g_stage = kEnding; }

bool TerminationSignal::requested() const { return g_requested != 0; }

void TerminationSignal::drain() {
  char bytes[16];
  bool any = false;
  while (::read(g_fds[1], bytes, sizeof bytes) > 0) any = true;
  if (any) emit received();
}

}  // namespace frame
