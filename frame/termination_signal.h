// SIGTERM as an ordinary event of the program's one thread.
//
// The signal handler only writes one byte into a socket pair; a socket
// notifier on the loop's side reads it and emits received(). Everything the
// program does about the signal thus runs inside the message loop, never
// inside the handler.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace frame {

class TerminationSignal : public QObject {
  Q_OBJECT

 public:
  // Installs the handler; only one object may exist at a time.
  explicit TerminationSignal(QObject* parent = nullptr);
  // Puts the default action back.
  ~TerminationSignal() override;

 signals:
  void received();

 private:
  void drain();

  int fds_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace frame
