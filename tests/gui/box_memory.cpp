// The memory each box leaves behind: the real window brings up N error
// boxes and N message dialogs by its buttons, each answered at once, and
// the resident memory and the heap in use are printed every thousand boxes.
// Exits 1 when the heap grew by more than kBoundBytesPerBox a box over the
// second half of the run.
//   box_memory [BOXES]   (default 20000)
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

#include "frame/process/application.h"
#include "u_rechner/u_rechner.h"

namespace {

// What the heap may grow by, per box, over the second half of the run. A
// box that leaves nothing behind comes out at a few bytes a box of the
// heap's own churn. Each new standard icon once left about 2.5 KB an error
// box (its pixmaps in Qt's pixmap cache, and some hundred bytes more inside
// Qt), without levelling off.
constexpr long kBoundBytesPerBox = 100;

long resident_kib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long heap_kib() { return static_cast<long>(mallinfo2().uordblks / 1024); }

// Answers the box once it is on the screen and drawn, as a user would,
// from inside its own loop.
void answer_next_box() {
  QTimer::singleShot(0, [] {
    QWidget* box = QApplication::activeModalWidget();
    if (box != nullptr && box->windowHandle() != nullptr && box->windowHandle()->isExposed()) {
      box->repaint();
      QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
    } else {
      answer_next_box();
    }
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  const int boxes = argc > 1 ? std::atoi(argv[1]) : 20000;
  frame::TApplication app(argc, argv);
  u_rechner::TForm1 form;
  form.show();
  long heap_at_half = 0;
  std::printf("boxes  resident KiB  heap KiB\n");
  for (int i = 1; i <= boxes; ++i) {
    // Alternately an error box ("x" is no number) and the message dialog
    // (a division by zero).
    form.EZ1->setText(i % 2 ? QStringLiteral("x") : QStringLiteral("1"));
    form.EZ2->setText(QStringLiteral("0"));
    answer_next_box();
    (i % 2 ? form.BPlus : form.BDurch)->click();
    if (i % 1000 == 0) {
      QCoreApplication::processEvents();
      std::printf("%5d  %12ld  %8ld\n", i, resident_kib(), heap_kib());
      std::fflush(stdout);
    }
    if (i == boxes / 2) heap_at_half = heap_kib();
  }
  const long growth = heap_kib() - heap_at_half;
  const long bound = kBoundBytesPerBox * (boxes - boxes / 2) / 1024;
  std::printf("heap growth over the second half: %ld KiB (bound %ld KiB)\n", growth, bound);
  return growth > bound ? 1 : 0;
}
