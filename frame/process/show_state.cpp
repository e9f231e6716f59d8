/*
 * Chooses the main window's first state and maps each state to one QWidget call.
 */
#include "frame/process/show_state.h"

#include <QWidget>

namespace frame {

ShowState startup_show_state() noexcept { return ShowState::kNormal; }

void show_main_window(QWidget& window, ShowState state) {
  // Without a default label, compilers can warn about an unhandled enumerator.
  switch (state) {
    case ShowState::kMaximized:
      window.showMaximized();
      break;
    case ShowState::kMinimized:
      window.showMinimized();
      break;
    case ShowState::kNormal:
      window.show();
      break;
  }
}

}  // namespace frame
