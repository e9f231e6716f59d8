// The state in which the main window first appears.
#pragma once

class QWidget;

namespace frame {

enum class ShowState {
  kNormal,     // at its own place and size
  kMaximized,  // filling the screen
  kMinimized,  // only the taskbar entry until the user restores it
};

// How the program was asked to show its main window. Linux launchers pass no
// such request to a program (the window manager decides placement), so this
// is kNormal; it is the one place to change should a source appear.
ShowState startup_show_state() noexcept;

// Shows the main window in `state`.
void show_main_window(QWidget& window, ShowState state);

}  // namespace frame
