// How the program ends on SIGTERM (a session's log-off), SIGINT (Ctrl+C in
// the terminal that started it) and SIGHUP (that terminal closed): with exit
// code 0, at any moment after main begins.
//
// catch_termination_signals() installs the handler; main calls it first, so
// that no moment of the start is left to the signals' default action. Until a
// TerminationSignal object exists, nothing has been shown and nothing needs
// ending in order: the handler ends the process at once, with 0.
//
// From then on the handler only writes one byte into a socket pair; a socket
// notifier on the loop's side reads it and emits received(). Everything the
// program does about the signal thus runs inside the message loop, never
// inside the handler. A loop that does not take the byte, because something
// blocks it, must not keep the program alive: the first signal also arms a
// watchdog (alarm()), whose handler ends the process with 0 once
// kTerminationGraceSeconds have passed, saying in one line on standard error
// that the orderly end did not finish in time. The watchdog sets its own handler
// when it is armed, and SIGALRM is unblocked when the handler is installed,
// so neither an inherited disposition nor an inherited signal mask can
// silence it.
//
// A SIGINT or SIGHUP that was ignored when the program started (nohup, a
// shell's background job) stays ignored.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace frame {

// How long an orderly end may take after the first signal. The program
// promises to be gone within three seconds; ending a process that holds
// hundreds of megabytes (a pasted 10 MB text) takes a few tenths of a second
// more on a busy machine, so the watchdog fires a whole second earlier.
inline constexpr unsigned kTerminationGraceSeconds = 2;

// Installs the handler; does nothing when it is installed already.
void catch_termination_signals();

class TerminationSignal : public QObject {
  Q_OBJECT

 public:
  // Installs the handler if need be and hands the signals to this object;
  // only one object may exist at a time.
  explicit TerminationSignal(QObject* parent = nullptr);
  // The signals then no longer reach the loop; the watchdog still bounds the
  // rest of the program's end.
  ~TerminationSignal() override;

  // Whether a signal has arrived, received() or not.
  bool requested() const;

 signals:
  void received();

 private:
  void drain();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace frame
