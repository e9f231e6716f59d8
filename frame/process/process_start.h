// What the process sets up before Qt's toolkit starts.
#pragma once

namespace frame {

// Runs before the toolkit starts, from the application's constructor: the
// heap's tuning, the endings for want of memory and for want of a display,
// and Qt's own window scaling off. Returns argc, for QApplication.
int& prepare_toolkit(int& argc, char** argv);

}  // namespace frame
