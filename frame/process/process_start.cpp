#include "frame/process/process_start.h"

#include <QByteArray>
#include <QtGlobal>

#include "frame/process/fatal_exit.h"
#include "frame/process/heap.h"
#include "frame/process/process_texts.h"
#include "frame/process/qt_messages.h"
#include "frame/process/stalled_start.h"

namespace frame {
namespace {

// The main thread has stood still during the start (see stalled_start.h).
// With the address space used up, that is a library waiting for ever for
// something it had no memory to take; otherwise the start is only waiting
// (for a slow X server, say) and goes on being watched.
void on_stalled_start() {
  if (address_space_exhausted()) out_of_memory(kAllocationRefused);
}

}  // namespace

int& prepare_toolkit(int& argc, char** argv) {
  return_large_blocks();
  // The form adapts its layout to the screen's density by itself; Qt 6 (6.4
  // and 6.8 alike) scales whole windows by the density unless told not to,
  // which would scale the form twice.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  if (argc > 0) end_when_memory_runs_out(argv[0]);
  catch_qt_messages();
  watch_start(on_stalled_start);
  return argc;
}

}  // namespace frame
