#include "frame/process/qt_messages.h"

#include <QString>
#include <QtGlobal>

#include <atomic>

#include "frame/process/fatal_exit.h"
#include "frame/process/process_texts.h"

namespace frame {
namespace {

QtMessageHandler g_qt_messages = nullptr;
std::atomic<bool> g_toolkit_starting = false;

// Four of Qt's messages mean that the program cannot go on, and Qt would not
// end it in a way the user understands. Each ends the process at once with
// 1, from the middle of Qt's own code, where no destructor can run safely.
// Seen in Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13): the end-to-end tests
// of the start without a display and under an address-space limit show them
// on both.
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt ends a start that finds no usable window system (no DISPLAY, a dead X
  // server, no Wayland compositor) with a fatal message, advice to reinstall
  // and abort(). While the toolkit starts, a fatal message means just that.
  // A platform plugin that could not be loaded for want of memory reads as no
  // display to Qt; the user is told the real cause.
  if (type == QtFatalMsg && g_toolkit_starting) {
    if (address_space_exhausted()) out_of_memory(kAllocationRefused);
    cannot_go_on(kNoDisplay);
  }
  g_qt_messages(type, context, text);
  // A thread of Qt's own that cannot be created (too little memory, too many
  // threads) is waited for by whoever needed it, for ever: the first control
  // that tells the accessibility bridge about itself waits for the session
  // bus's thread. The last-resort box would wait for that same thread.
  if (text.startsWith(QLatin1String("QThread::start: Thread creation error"))) out_of_memory(kNoThread);
  // An X connection that cannot build its keyboard map for want of memory
  // gives up, and in doing so waits for ever for its own event thread.
  if (g_toolkit_starting && text.contains(QLatin1String("failed to compile a keymap")) && address_space_exhausted()) {
    out_of_memory(kAllocationRefused);
  }
  // The X connection closed for want of memory: Qt would end the program
  // next, with its own English lines. Qt 6.4 names the X library's reason
  // ("Out of memory"); Qt 6.8 gives only its number, 3, which is the X
  // library's XCB_CONN_CLOSED_MEM_INSUFFICIENT.
  if (text.startsWith(QLatin1String("The X11 connection broke")) &&
      (text.contains(QLatin1String("Out of memory")) || text.contains(QLatin1String("(error 3)")))) {
    out_of_memory(kAllocationRefused);
  }
}

}  // namespace

void catch_qt_messages() {
  g_qt_messages = qInstallMessageHandler(on_qt_message);
  g_toolkit_starting = true;
}

void toolkit_started() { g_toolkit_starting = false; }

void release_qt_messages() { qInstallMessageHandler(g_qt_messages); }

}  // namespace frame
