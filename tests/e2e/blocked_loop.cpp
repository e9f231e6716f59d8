// The program's start-up, after which its message loop blocks for good: the
// first event it handles never returns. Says "blocked" on stdout when it is.
#include <QTimer>

#include <cstdio>
#include <unistd.h>

#include "calc/float_unit.h"
#include "calc/separator.h"
#include "frame/process/application.h"
#include "frame/process/termination_signal.h"
#include "u_rechner/failures.h"
#include "u_rechner/u_rechner.h"

int main(int argc, char* argv[]) {
  frame::catch_termination_signals();
  calc::fp_reset();
  calc::reload_format_settings();
  frame::TApplication application(argc, argv);
  application.set_failure_text(&u_rechner::failure_text);
  application.create_form<u_rechner::TForm1>();
  QTimer::singleShot(0, [] {
    std::puts("blocked");
    std::fflush(stdout);
    for (;;) ::pause();
  });
  return application.run();
}
