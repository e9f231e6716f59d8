#include "frame/process/application.h"

#include <QLibraryInfo>
#include <QSessionManager>

#include <cxxabi.h>

#include <cassert>
#include <cstdlib>
#include <typeinfo>

#include "frame/process/app_title.h"
#include "frame/process/first_frame.h"
#include "frame/process/process_start.h"
#include "frame/process/qt_messages.h"
#include "frame/process/show_state.h"
#include "frame/process/stalled_start.h"
#include "frame/process/termination_signal.h"
#include "frame/process/throw_site.h"
#include "frame/widgets/dialogs.h"
#include "frame/widgets/form.h"

namespace frame {
namespace {

QString default_title() {
  QString title = title_from_path(program_file_path());
  if (title.isEmpty()) title = title_from_path(QCoreApplication::arguments().value(0));
  return title;
}

}  // namespace

FailureText plain_failure_text(const std::exception& failure) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status), &std::free);
  return {QString::fromLatin1(status == 0 && name ? name.get() : typeid(failure).name()),
          QString::fromUtf8(failure.what())};
}

TApplication* TApplication::instance_ = nullptr;

TApplication::TApplication(int& argc, char** argv) : QApplication(prepare_toolkit(argc, argv), argv) {
  toolkit_started();
  assert(instance_ == nullptr);
  instance_ = this;

  title_ = default_title();
  setApplicationName(title_);
  setDesktopFileName(title_);
  // The desktop's icon theme may have an icon of the program's name, which
  // then wins (AfterFirstFrame); until it is looked up, the carried one.
  setWindowIcon(first_frame_icon());
  // Closing the main window ends the program, closing a dialog never does.
  setQuitOnLastWindowClosed(false);
  // Boxes come and go for as long as the program runs; their icons must not
  // pile up.
  keep_standard_icons();

  // What Qt draws itself (the edit fields' context menu, the message boxes'
  // buttons) speaks German like the rest of the program.
  if (qt_translations_.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&qt_translations_);
  }

  termination_ = new TerminationSignal(this);
  connect(termination_, &TerminationSignal::received, this, &TApplication::end_session);

  // The program keeps nothing between runs: it never refuses a log-off and
  // asks not to be restarted with the next session.
  connect(this, &QGuiApplication::saveStateRequest, this,
          [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
}

TApplication::~TApplication() {
  // Forms go before the toolkit they are made of.
  for (auto& form : forms_) form->hide();
  forms_.clear();
  release_qt_messages();
  instance_ = nullptr;
}

void TApplication::adopt(std::unique_ptr<QWidget> form) {
  if (main_form_ == nullptr) {
    main_form_ = form.get();
    main_form_->setWindowIconText(title_);
    if (auto* main = qobject_cast<TForm*>(main_form_)) connect(main, &TForm::closed, this, &TApplication::terminate);
  }
  forms_.push_back(std::move(form));
}

void TApplication::fail(const std::exception& failure) {
  failed_ = true;
  // The box waits for the user, which is no stalled start.
  start_over();
  const FailureText text = describe_failure_(failure);
  const CodeLocation where = locate_code(last_throw_site());
  show_last_resort_box(text.class_name, text.message, where.module, where.offset);
}

int TApplication::run() {
  if (failed_) return 1;
  // A signal that came while the window was built ends the program before it
  // shows.
  if (termination_->requested()) return 0;
  if (main_form_ != nullptr) {
    new AfterFirstFrame(main_form_, title_);
    show_main_window(*main_form_, startup_show_state());
  }
  return exec();
}

void TApplication::terminate() {
  QMetaObject::invokeMethod(this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TApplication::end_session() { QCoreApplication::exit(0); }

bool TApplication::event(QEvent* event) {
  // The nearest a Linux program gets to being told that the user's formats
  // changed.
  if (event->type() == QEvent::LocaleChange) emit formats_changed();
  return QApplication::event(event);
}

}  // namespace frame
