#include "application.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QResource>
#include <QSessionManager>

#include <cxxabi.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app_title.h"
#include "dialogs.h"
#include "form.h"
#include "show_state.h"
#include "stalled_start.h"
#include "termination_signal.h"
#include "throw_site.h"

namespace frame {
namespace {

// A pasted megabyte passes through buffers of tens of megabytes (its text,
// its layout, the edit's undo steps). glibc's allocator raises the size it
// serves from its own heap to the largest block freed so far, and keeps the
// heap's freed pages: after one such paste the program would hold on to
// tens of megabytes it no longer uses, more after each new pattern of
// blocks. Blocks from 256 KiB up always get pages of their own, returned
// when freed. An explicit setting in the environment wins.
void return_large_blocks() {
#if defined(__GLIBC__)
  if (qEnvironmentVariableIsSet("GLIBC_TUNABLES") || qEnvironmentVariableIsSet("MALLOC_MMAP_THRESHOLD_")) return;
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

// What the user reads on standard error when the program cannot start.
constexpr char kNoDisplay[] = "Es konnte keine Anzeige geöffnet werden.";
constexpr char kNoThread[] = "Der Arbeitsspeicher reicht nicht aus: Ein Thread konnte nicht gestartet werden.";
constexpr char kNoMemory[] = "Der Arbeitsspeicher reicht nicht aus: Eine Speicheranforderung wurde abgelehnt.";

const char* g_program_name = "";
QtMessageHandler g_qt_messages = nullptr;
std::atomic<bool> g_toolkit_starting = false;
std::terminate_handler g_default_terminate = nullptr;

[[noreturn]] void cannot_go_on(const char* reason) {
  std::fprintf(stderr, "%s: %s\n", g_program_name, reason);
  std::_Exit(1);
}

// Whether the address space is so nearly used up that no 64 MiB of it can
// be reserved, as every new thread's heap needs. Reserving takes no memory,
// so the answer holds with memory overcommitted or not. Safe in a signal
// handler.
bool address_space_exhausted() {
  constexpr std::size_t kProbe = std::size_t{64} << 20;
  void* probe = ::mmap(nullptr, kProbe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return true;
  ::munmap(probe, kProbe);
  return false;
}

// C libraries end the process with abort() when an allocation fails (GLib,
// under Qt's event loop, does so with its own English line), and some go on
// with the null pointer they got and crash (seen under Qt 6.8 on Debian 13,
// with the address space limited to 102,000 kB). An abort or a crash with the
// address space used up is taken for that and said in German; any other
// keeps its default action and its core dump. Only calls that are safe in a
// signal handler.
void on_fatal_signal(int signal_number) {
  if (address_space_exhausted()) {
    for (const char* part : {g_program_name, ": ", kNoMemory, "\n"}) {
      [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, part, std::strlen(part));
    }
    ::_exit(1);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// The main thread has stood still during the start (see stalled_start.h).
// With the address space used up, that is a library waiting for ever for
// something it had no memory to take; otherwise the start is only waiting
// (for a slow X server, say) and goes on being watched.
void on_stalled_start() {
  if (address_space_exhausted()) cannot_go_on(kNoMemory);
}

// Every failure to allocate that no one catches ends here: on the main
// thread before or after the window's guarded building, on a thread of Qt's
// or of a library's, or through a function that may not throw. Nothing can
// be shown with too little memory, so the program says why and ends; any
// other failure keeps the C++ library's way.
[[noreturn]] void on_terminate() {
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      cannot_go_on(kNoMemory);
    } catch (...) {
    }
  }
  if (g_default_terminate != nullptr) g_default_terminate();
  std::abort();
}

// Four of Qt's messages mean that the program cannot go on, and Qt would not
// end it in a way the user understands.
// - Qt ends a start that finds no usable window system (no DISPLAY, a dead X
//   server, no Wayland compositor) with a fatal message, advice to reinstall
//   and abort(). While the toolkit starts, a fatal message means just that.
// - A thread of Qt's own that cannot be created (too little memory, too many
//   threads) is waited for by whoever needed it, for ever: the first control
//   that tells the accessibility bridge about itself waits for the session
//   bus's thread. The last-resort box would wait for that same thread, so the
//   program ends with a message.
// - An X connection that cannot compile its keyboard map with the address
//   space used up tears itself down and waits for ever for its event thread;
//   one that closes for want of memory leaves the X library to end the
//   program in English.
// Each ends the process at once with 1, from the middle of Qt's own code,
// where no destructor can run safely. Every message takes Qt's usual way
// first, so that its own account of the cause stays readable.
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // A platform plugin that could not be loaded for want of memory reads as no
  // display to Qt; the user is told the real cause.
  if (type == QtFatalMsg && g_toolkit_starting) cannot_go_on(address_space_exhausted() ? kNoMemory : kNoDisplay);
  g_qt_messages(type, context, text);
  if (text.startsWith(QLatin1String("QThread::start: Thread creation error"))) cannot_go_on(kNoThread);
  // An X connection that cannot build its keyboard map for want of memory
  // gives up, and in doing so waits for ever for its own event thread.
  if (g_toolkit_starting && text.contains(QLatin1String("failed to compile a keymap")) && address_space_exhausted()) {
    cannot_go_on(kNoMemory);
  }
  // The X connection closed for want of memory: Qt would end the program
  // next, with its own English lines. Qt 6.4 names the X library's reason
  // ("Out of memory"); Qt 6.8 gives only its number, 3, which is the X
  // library's XCB_CONN_CLOSED_MEM_INSUFFICIENT.
  if (text.startsWith(QLatin1String("The X11 connection broke")) &&
      (text.contains(QLatin1String("Out of memory")) || text.contains(QLatin1String("(error 3)")))) {
    cannot_go_on(kNoMemory);
  }
}

// Runs before the toolkit starts. The form adapts its layout to the screen's
// density by itself; Qt scaling whole windows on top would scale it twice.
int& prepare_toolkit(int& argc, char** argv) {
  return_large_blocks();
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  if (argc > 0) end_when_memory_runs_out(argv[0]);
  g_qt_messages = qInstallMessageHandler(on_qt_message);
  watch_start(on_stalled_start);
  g_toolkit_starting = true;
  return argc;
}

QString default_title() {
  QString title = title_from_path(program_file_path());
  if (title.isEmpty()) title = title_from_path(QCoreApplication::arguments().value(0));
  return title;
}

// The images the program carries in its resources under :/MAINICON: one
// file <side>.argb per size, side * side raw 32-bit ARGB pixels stored
// uncompressed, used where they lie. Nothing is decoded, and no image plugin
// is loaded, while the program starts. Only the sizes up to `max_side`.
QIcon carried_icon(int max_side) {
  QIcon icon;
  const QDir dir(QStringLiteral(":/MAINICON"));
  for (const QString& name : dir.entryList(QDir::Files)) {
    const QResource pixels(dir.filePath(name));
    const int side = name.section(u'.', 0, 0).toInt();
    if (side <= 0 || side > max_side || pixels.compressionAlgorithm() != QResource::NoCompression ||
        pixels.size() != qint64(side) * side * 4) {
      continue;
    }
    icon.addPixmap(QPixmap::fromImage(QImage(pixels.data(), side, side, QImage::Format_ARGB32)));
  }
  return icon;
}

// Title bars and taskbars draw icons of up to 48 pixels; larger ones (for
// task switchers) follow once the window has drawn itself. Every size goes
// to the X server with the window, before it is mapped.
constexpr int kFirstFrameIconSide = 48;

}  // namespace

void end_when_memory_runs_out(const char* program_path) {
  if (program_path != nullptr) {
    const char* slash = std::strrchr(program_path, '/');
    g_program_name = slash != nullptr ? slash + 1 : program_path;
  }
  const std::terminate_handler previous = std::set_terminate(on_terminate);
  if (previous != on_terminate) g_default_terminate = previous;
  struct sigaction action{};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int signal_number : {SIGABRT, SIGSEGV, SIGBUS}) ::sigaction(signal_number, &action, nullptr);
}

FailureText plain_failure_text(const std::exception& failure) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status), &std::free);
  return {QString::fromLatin1(status == 0 && name ? name.get() : typeid(failure).name()),
          QString::fromUtf8(failure.what())};
}

TApplication* TApplication::instance_ = nullptr;

TApplication::TApplication(int& argc, char** argv) : QApplication(prepare_toolkit(argc, argv), argv) {
  g_toolkit_starting = false;
  assert(instance_ == nullptr);
  instance_ = this;

  title_ = default_title();
  setApplicationName(title_);
  setDesktopFileName(title_);
  // The desktop's icon theme may have an icon of the program's name, which
  // then wins (after_first_frame); until it is looked up, the carried one.
  setWindowIcon(carried_icon(kFirstFrameIconSide));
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
  qInstallMessageHandler(g_qt_messages);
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
  show_last_resort_box(text.class_name, text.message, last_throw_site());
}

int TApplication::run() {
  if (failed_) return 1;
  // A signal that came while the window was built ends the program before it
  // shows.
  if (termination_->requested()) return 0;
  if (main_form_ != nullptr) {
    // Watches for the main window's first paint (see eventFilter).
    installEventFilter(this);
    show_main_window(*main_form_, startup_show_state());
  }
  return exec();
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == main_form_) {
    // The main window is drawing its first frame: what can wait comes after it.
    removeEventFilter(this);
    start_over();
    QMetaObject::invokeMethod(this, &TApplication::after_first_frame, Qt::QueuedConnection);
  }
  return QApplication::eventFilter(watched, event);
}

void TApplication::after_first_frame() {
  // Looking the program's name up in the desktop's icon theme parses every
  // directory entry of the theme's index: more work than the rest of the
  // window's start together, so it waits until the window has drawn itself.
  // The carried images are those the package installs into the theme, so
  // usually nothing changes.
  const QIcon themed = QIcon::fromTheme(title_);
  setWindowIcon(themed.isNull() ? carried_icon(std::numeric_limits<int>::max()) : themed);
#if defined(__GLIBC__)
  // Building the window and parsing the theme's index leave most of a
  // megabyte of freed heap behind, which glibc would keep.
  malloc_trim(0);
#endif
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
