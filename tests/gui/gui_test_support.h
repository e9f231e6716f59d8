// Helpers shared by the window's tests.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "frame/process/application.h"
#include "u_rechner/failures.h"

namespace rechner_test {

// Hands the next modal box to `inspect` from inside the box's own loop, as
// soon as it is up; `inspect` must close it. Gives up (and the box stays
// open, which the caller's checks then show) after a bounded number of
// turns of the loop.
inline void when_modal(std::function<void(QWidget*)> inspect, int turns_left = 1000) {
  QTimer::singleShot(0, [inspect = std::move(inspect), turns_left]() mutable {
    if (QWidget* box = QApplication::activeModalWidget()) {
      inspect(box);
    } else if (turns_left > 0) {
      when_modal(std::move(inspect), turns_left - 1);
    }
  });
}

// Shows the window and waits until it has the keyboard.
template <typename Window>
Window& shown_and_active(Window& window) {
  window.show();
  if (!QTest::qWaitForWindowActive(&window)) qWarning("window did not become active");
  return window;
}

// The window a test class works on, as a base of the class: made afresh at
// 96 dpi and shown by shown_form(); the class's cleanup() resets form_.
template <typename Window>
class ShownFormFixture {
 protected:
  std::unique_ptr<Window> form_;

  // Shows the window and waits until it has the keyboard.
  Window& shown_form() {
    form_ = std::make_unique<Window>(96);
    return shown_and_active(*form_);
  }
};

}  // namespace rechner_test

// The test's main: the program's own application object, naming failures
// as the program does, then the tests.
#define RECHNER_GUI_TEST_MAIN(TestClass)                     \
  int main(int argc, char* argv[]) {                         \
    frame::TApplication application(argc, argv);            \
    application.set_failure_text(&u_rechner::failure_text);   \
    TestClass test;                                          \
    return QTest::qExec(&test, argc, argv);                  \
  }
