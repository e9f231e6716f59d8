// The start's watch tells a main thread that stands still, blocked in a
// system call as the X library blocks on its socket, from one that works.
// One watch per process, so the cases run in order: working first, then
// blocked.
#include <QElapsedTimer>
#include <QTest>

#include <poll.h>
#include <unistd.h>

#include <atomic>

#include "frame/process/stalled_start.h"

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_stalls = 0;

// Runs on the watching thread: counts and wakes the blocked main thread.
void on_stall() {
  ++g_stalls;
  const char byte = 'S';
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

class StalledStartTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(::pipe(g_pipe) == 0);
    QVERIFY(frame::watch_start(on_stall));
  }

  // Busy for longer than a stall takes: the thread uses processor time in
  // every second of it, however busy the machine.
  void a_working_thread_is_no_stall() {
    QElapsedTimer busy;
    busy.start();
    volatile unsigned long spins = 0;
    while (busy.elapsed() < (frame::kStallSeconds + 2) * 1000) spins = spins + 1;
    QCOMPARE(g_stalls.load(), 0);
  }

  void a_blocked_thread_is_told() {
    pollfd woken{g_pipe[0], POLLIN, 0};
    // Blocks in the kernel, using no processor time, until the watch writes;
    // the bound only keeps a broken watch from hanging the test.
    const int ready = ::poll(&woken, 1, (frame::kStallSeconds + 30) * 1000);
    QCOMPARE(ready, 1);
    QVERIFY(g_stalls.load() >= 1);
  }
};

}  // namespace

QTEST_APPLESS_MAIN(StalledStartTest)
#include "stalled_start_test.moc"
