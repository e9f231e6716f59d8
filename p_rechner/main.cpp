// Taschenrechner: the program entry.
#include "calc/float_unit.h"
#include "calc/separator.h"
#include "calc/standard_streams.h"
#include "frame/process/application.h"
#include "frame/process/fatal_exit.h"
#include "frame/process/termination_signal.h"
#include "p_rechner/info_options.h"
#include "u_rechner/failures.h"
#include "u_rechner/u_rechner.h"

int main(int argc, char* argv[]) {
  calc::hold_standard_streams();
  frame::end_when_memory_runs_out(argc > 0 ? argv[0] : nullptr);
  frame::catch_termination_signals();
  // The test asks whether an exit code is present, not whether it is nonzero: a printed help text
  // yields 0 and still ends the program here, before the floating-point setup, the format settings
  // and the window come into play.
  if (auto answered = p_rechner::answer_info_option(argc, argv)) return *answered;
  calc::fp_reset();
  u_rechner::load_format_settings();
  frame::TApplication application(argc, argv);
  application.set_failure_text(&u_rechner::failure_text);
  application.create_form<u_rechner::TForm1>();
  return application.run();
}
