// The application object: one per process, created at start-up before any
// window. It knows the application title, owns the forms, runs the message
// loop and reports a failure while a form is built.
//
// The title is the program file's name (see app_title.h). It is the caption
// of the error box and of the message dialog, and it names the program to
// the desktop: it is the application name, hence the class part of the
// windows' WM_CLASS (Qt makes the instance part of the program file's name
// as started), the desktop file name, and the icon name (_NET_WM_ICON_NAME)
// of the main window, which taskbars show for it. The main window's own
// caption stays its form's. The same name finds the program's icon, which
// every window of the program shows in its title bar and taskbar entry.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <exception>
#include <memory>
#include <vector>

namespace frame {

class TerminationSignal;

// How the last-resort box names a failure: its class and its message line.
struct FailureText {
  QString class_name;
  QString message;
};

// Names a failure by its C++ type and what(): for a program that has no
// failure classes of its own to name.
FailureText plain_failure_text(const std::exception& failure);

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  static TApplication* instance() { return instance_; }

  const QString& title() const { return title_; }

  // How the last-resort box names failures; plain_failure_text until set.
  void set_failure_text(FailureText (*describe)(const std::exception&)) { describe_failure_ = describe; }

  // Creates a form of class Form, hidden. The first form created becomes the
  // main window; closing it ends the program. A failure while it is built
  // shows the last-resort box; the application then creates nothing more and
  // run() ends at once with 1.
  template <class Form>
  Form* create_form() {
    if (failed_) return nullptr;
    try {
      auto form = std::make_unique<Form>();
      Form* created = form.get();
      adopt(std::move(form));
      return created;
    } catch (const std::exception& failure) {
      fail(failure);
      return nullptr;
    }
  }

  QWidget* main_form() const { return main_form_; }

  // Shows the main window in the state the program was started with and runs
  // the message loop. Returns the exit code: 0 after a normal end, SIGTERM,
  // SIGINT or SIGHUP (see termination_signal.h), without showing the window
  // when the signal came while it was built; 1 when start-up failed.
  int run();

  // Asks the message loop to end. Posted: the caller returns normally first,
  // and the loop ends when it takes the request.
  void terminate();

 signals:
  // The user's formats may have changed: Qt sends QEvent::LocaleChange where
  // the platform announces a change, and whenever the program's own idea of
  // the locale changes.
  void formats_changed();

 protected:
  bool event(QEvent* event) override;

 private:
  void adopt(std::unique_ptr<QWidget> form);
  void fail(const std::exception& failure);
  // Ends the program at once, from inside any nested loop too.
  void end_session();

  static TApplication* instance_;
  QString title_;
  QTranslator qt_translations_;
  TerminationSignal* termination_ = nullptr;
  std::vector<std::unique_ptr<QWidget>> forms_;
  QWidget* main_form_ = nullptr;
  FailureText (*describe_failure_)(const std::exception&) = &plain_failure_text;
  bool failed_ = false;
};

}  // namespace frame
