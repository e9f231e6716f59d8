#include "process_start.h"

#include <QByteArray>
#include <QtGlobal>

#include "fatal_exit.h"
#include "heap.h"
#include "qt_messages.h"

namespace frame {

int& prepare_toolkit(int& argc, char** argv) {
  return_large_blocks();
  // The form adapts its layout to the screen's density by itself; Qt 6 (6.4
  // and 6.8 alike) scales whole windows by the density unless told not to,
  // which would scale the form twice.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  if (argc > 0) end_when_memory_runs_out(argv[0]);
  catch_qt_messages();
  return argc;
}

}  // namespace frame
