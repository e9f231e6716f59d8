// The program's start-up with a main window that fails while it is built.
#include <QWidget>

#include "calc/errors.h"
#include "calc/float_unit.h"
#include "calc/separator.h"
#include "frame/process/application.h"
#include "u_rechner/failures.h"

namespace {
class FailingForm : public QWidget {
 public:
  FailingForm() { throw calc::invalid_float_error("x"); }
};
}  // namespace

int main(int argc, char* argv[]) {
  calc::fp_reset();
  calc::reload_format_settings();
  frame::TApplication application(argc, argv);
  application.set_failure_text(&u_rechner::failure_text);
  application.create_form<FailingForm>();
  return application.run();
}
