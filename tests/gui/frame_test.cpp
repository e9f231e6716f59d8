// The application frame on its own: the title, the boxes and the dialogs,
// the start-up show state, the German of what Qt draws and the caret of a
// field holding a long text.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

#include <stdexcept>

#include "frame/process/app_title.h"
#include "frame/process/application.h"
#include "frame/process/show_state.h"
#include "frame/widgets/controls.h"
#include "frame/widgets/dialogs.h"
#include "tests/gui/gui_test_support.h"

using rechner_test::when_modal;

namespace {

// Whether the field draws its caret: inside the frame and in the caret's
// rectangle, a column of black pixels nearly as tall as a line. A digit is
// less tall, the focus frame is blue.
bool caret_shown(QLineEdit& field) {
  // Painting scrolls the text to the caret; only then is its place known.
  const QImage image = field.grab().toImage();
  const QRect caret =
      field.inputMethodQuery(Qt::ImCursorRectangle).toRect() & field.rect().adjusted(2, 2, -2, -2);
  const int tall = field.fontMetrics().height() - 2;
  for (int x = caret.left(); x <= caret.right(); ++x) {
    int run = 0;
    for (int y = caret.top(); y <= caret.bottom(); ++y) {
      run = qGray(image.pixel(x, y)) < 48 ? run + 1 : 0;
      if (run >= tall) return true;
    }
  }
  return false;
}

// Whether the caret is drawn in every one of the samples taken over `ms`.
bool caret_shown_throughout(QLineEdit& field, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    if (!caret_shown(field)) return false;
    QTest::qWait(20);
  }
  return true;
}

class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  void title_from_path_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain name") << "/usr/bin/p_rechner" << "p_rechner";
    QTest::newRow("upper case, extension") << "/opt/P_RECHNER.EXE" << "P_rechner";
    QTest::newRow("cut at the first dot") << "/home/a/my.calc.exe" << "my";
    QTest::newRow("dots in the directory do not count") << "/home/a.b/Rechner" << "Rechner";
    QTest::newRow("lower case beyond ASCII") << QStringLiteral("/x/\u00c4RGER.bin") << QStringLiteral("\u00c4rger");
    QTest::newRow("no directory") << "P" << "P";
  }

  void title_from_path() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(frame::title_from_path(path), title);
  }

  void the_title_names_the_program() {
    const frame::TApplication* app = frame::TApplication::instance();
    QCOMPARE(app->title(), QStringLiteral("frame_test"));
    // WM_CLASS and the desktop's idea of the program come from these.
    QCOMPARE(QCoreApplication::applicationName(), app->title());
    QCOMPARE(QGuiApplication::desktopFileName(), app->title());
  }

  void qt_speaks_german() {
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&R\u00fcckg\u00e4ngig"));
    QCOMPARE(QCoreApplication::translate("QLineEdit", "Select All"), QStringLiteral("Alles ausw\u00e4hlen"));
  }

  // The box shows its text as it is given, as plain text: a failure may
  // quote what the user typed.
  void error_box_shows_its_text_as_given_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("no full stop of its own") << "abc";
    QTest::newRow("markup stays text") << "<b>fett</b> &amp;";
    QTest::newRow("empty") << "";
  }

  void error_box_shows_its_text_as_given() {
    QFETCH(QString, text);
    QString title, shown;
    int buttons = 0;
    Qt::TextFormat format = Qt::AutoText;
    when_modal([&](QWidget* widget) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr) return widget->close(), void();
      title = box->windowTitle();
      shown = box->text();
      format = box->textFormat();
      buttons = static_cast<int>(box->buttons().size());
      QTest::keyClick(box, Qt::Key_Return);
    });
    frame::show_error_box(QStringLiteral("Titel"), text);
    QCOMPARE(title, QStringLiteral("Titel"));
    QCOMPARE(shown, text);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(buttons, 1);
  }

  // What the error box shows of a message quoting an operand: the operand
  // as an isolate, a message too long for a box shortened in the middle,
  // and a left-to-right mark where a paragraph's first strong character
  // would turn it right to left.
  void box_text_data() {
    const QChar fsi(0x2068), pdi(0x2069), lrm(0x200E), rli(0x2067), alef(0x5d0), bet(0x5d1);
    const QString after = QStringLiteral("' ist kein g\u00fcltiger Gleitkommawert.");
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Latin operand, no mark") << "x" << QString(u'\'') + fsi + u'x' + pdi + after;
    QTest::newRow("Hebrew operand, marked") << QString(alef) + bet << lrm + u'\'' + fsi + alef + bet + pdi + after;
    QTest::newRow("digits, then Hebrew") << QStringLiteral("12 ") + alef
                                         << lrm + u'\'' + fsi + QStringLiteral("12 ") + alef + pdi + after;
    QTest::newRow("isolate left open is closed") << QString(rli) + alef
                                                 << lrm + u'\'' + fsi + rli + alef + pdi + pdi + after;
    // A stray isolate end must not close the message's own isolate.
    QTest::newRow("stray isolate end gets an opener") << QString(pdi) + u'x'
                                                      << QString(u'\'') + fsi + fsi + pdi + u'x' + pdi + after;
    QTest::newRow("each paragraph isolated and marked")
        << QString(alef) + u'\n' + bet << lrm + u'\'' + fsi + alef + pdi + u'\n' + lrm + fsi + bet + pdi + after;
    // 400 letters: the cut closes the head's isolate and opens the tail's.
    const qsizetype tail_letters = 50 - 1 - after.size();
    QTest::newRow("long, shortened, isolates kept whole")
        << QString(400, alef)
        << lrm + u'\'' + fsi + QString(48, alef) + pdi + QStringLiteral(" \u2026 ") + fsi + QString(tail_letters, alef) +
               pdi + after;
  }

  void box_text() {
    QFETCH(QString, operand);
    QFETCH(QString, shown);
    const QString message = QStringLiteral("'") + frame::isolated(operand) +
                            QStringLiteral("' ist kein g\u00fcltiger Gleitkommawert.");
    QCOMPARE(frame::box_text(message), shown);
  }

  // A failure of a program without failure classes of its own is named by
  // its C++ type.
  void plain_failure_text_names_the_type() {
    const frame::FailureText text = frame::plain_failure_text(std::runtime_error("kaputt"));
    QCOMPARE(text.class_name, QStringLiteral("std::runtime_error"));
    QCOMPARE(text.message, QStringLiteral("kaputt"));
  }

  void last_resort_text_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<qulonglong>("offset");
    QTest::addColumn<QString>("text");
    QTest::newRow("offset in eight upper-case hex digits")
        << "Gleitkomma\u00fcberlauf." << 0x1A2F0ull
        << QStringLiteral("Exception EOverflow in Modul p_rechner bei 0001A2F0.\nGleitkomma\u00fcberlauf.");
    QTest::newRow("the message line as given") << "Halt!" << 0xABCDEF12ull
                                                << "Exception EOverflow in Modul p_rechner bei ABCDEF12.\nHalt!";
    QTest::newRow("empty message") << "" << 0x0ull << "Exception EOverflow in Modul p_rechner bei 00000000.\n";
    // The message is data: a placeholder in it is not filled.
    QTest::newRow("percent signs stay") << "%1 %s" << 0x10ull
                                        << "Exception EOverflow in Modul p_rechner bei 00000010.\n%1 %s";
  }

  void last_resort_text() {
    QFETCH(QString, message);
    QFETCH(qulonglong, offset);
    QFETCH(QString, text);
    QCOMPARE(frame::last_resort_message("EOverflow", "p_rechner", offset, message), text);
  }

  void message_form_wraps_at_half_the_screen() {
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    frame::TMessageForm short_form("Titel", "Unerlaubte Division durch Null!", "OK");
    const int line = short_form.text_label()->fontMetrics().height();
    QCOMPARE(short_form.text_label()->height(), line);
    QCOMPARE(short_form.windowTitle(), QStringLiteral("Titel"));
    QVERIFY(short_form.ok_button()->isDefault());

    QString long_text;
    for (int i = 0; i < 60; ++i) long_text += QStringLiteral("Wort%1 ").arg(i);
    frame::TMessageForm long_form("Titel", long_text.trimmed(), "OK");
    QVERIFY(long_form.text_label()->width() <= half);
    QVERIFY(long_form.text_label()->width() > half * 3 / 4);
    QVERIFY(long_form.text_label()->height() >= 3 * line);
  }

  void ctrl_c_copies_the_message() {
    QGuiApplication::clipboard()->clear();
    QString copied;
    bool closed_by_enter = false;
    when_modal([&](QWidget* box) {
      box->activateWindow();
      if (!QTest::qWaitForWindowActive(box)) qWarning("the message dialog did not become active");
      QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
      copied = QGuiApplication::clipboard()->text();
      QTest::keyClick(box, Qt::Key_Return);
      closed_by_enter = !box->isVisible();
      if (!closed_by_enter) box->close();
    });
    frame::show_message_form("P_rechner", "Unerlaubte Division durch Null!", "OK");
    QCOMPARE(copied, QStringLiteral("P_rechner\n\nUnerlaubte Division durch Null!\n"));
    QVERIFY(closed_by_enter);  // the copy took nothing else away
  }

  // The blink rate is one setting for the application: it must follow the
  // focus and the length of the focused field's text, and come back as the
  // user had it.
  void long_text_holds_the_caret_steady() {
    QStyleHints* hints = QGuiApplication::styleHints();
    constexpr int kUsersFlashTime = 1234;
    hints->setCursorFlashTime(kUsersFlashTime);
    QWidget window;
    window.resize(300, 80);
    frame::TEdit first(&window);
    frame::TEdit second(&window);
    first.setGeometry(10, 10, 120, 21);
    second.setGeometry(150, 10, 120, 21);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString at_limit(frame::TEdit::kSteadyCaretLength, u'7');

    first.setFocus();
    QTRY_VERIFY(first.hasFocus());
    first.setText(at_limit);
    QCOMPARE(hints->cursorFlashTime(), kUsersFlashTime);
    first.insert(QStringLiteral("8"));  // one past the limit, as typed
    QCOMPARE(hints->cursorFlashTime(), 0);
    first.backspace();
    QCOMPARE(hints->cursorFlashTime(), kUsersFlashTime);
    first.insert(QStringLiteral("8"));
    QCOMPARE(hints->cursorFlashTime(), 0);

    // A long text in a field without the focus changes nothing; the focus
    // passing from one long field to the other keeps the caret steady.
    second.setText(at_limit + at_limit);
    first.clear();
    QCOMPARE(hints->cursorFlashTime(), kUsersFlashTime);
    second.setFocus();
    QTRY_VERIFY(second.hasFocus());
    QCOMPARE(hints->cursorFlashTime(), 0);
    first.setText(at_limit + u'8');
    first.setFocus();
    QTRY_VERIFY(first.hasFocus());
    QCOMPARE(hints->cursorFlashTime(), 0);

    // Leaving the window gives the rate back, coming back takes it again.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(hints->cursorFlashTime(), kUsersFlashTime);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(first.hasFocus());
    QCOMPARE(hints->cursorFlashTime(), 0);

    // A field that goes away while holding it gives it back.
    {
      frame::TEdit third(&window);
      third.setText(at_limit + at_limit);
      third.show();
      third.setFocus();
      QTRY_VERIFY(third.hasFocus());
      QCOMPARE(hints->cursorFlashTime(), 0);
      first.clear();  // so that only `third` holds the long text
      second.clear();
    }
    QCOMPARE(hints->cursorFlashTime(), kUsersFlashTime);
  }

  // The steady caret is a shown one, also when the long text arrives while
  // the blinking caret is in its dark phase.
  void steady_caret_is_shown() {
    QGuiApplication::styleHints()->setCursorFlashTime(200);
    QWidget window;
    window.resize(200, 50);
    frame::TEdit field(&window);
    field.setGeometry(10, 10, 150, 21);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field.setFocus();
    QTRY_VERIFY(field.hasFocus());

    field.setText(QStringLiteral("7"));
    QTRY_VERIFY(caret_shown(field));
    QTRY_VERIFY(!caret_shown(field));  // it blinks, and is dark now

    field.setText(QString(frame::TEdit::kSteadyCaretLength + 1, u'7'));
    QVERIFY(caret_shown_throughout(field, 600));

    field.setText(QStringLiteral("7"));
    QTRY_VERIFY(!caret_shown(field));  // short again: it blinks again
  }

  // Every way of pasting into a field brings only the first line of the
  // pasted text, inserted at the caret or in place of the selection.
  void paste_brings_the_first_line_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("over_selection");
    QTest::addColumn<QString>("expected");
    struct Case {
      const char* name;
      QString pasted;
      bool over_selection;
      QString expected;
    };
    const QString long_line(frame::TEdit::kSteadyCaretLength + 2, u'5');
    const Case cases[] = {
        {"LF", QStringLiteral("1,5\n"), false, QStringLiteral("121,534")},
        {"CR LF", QStringLiteral("1,5\r\n2\r\n"), false, QStringLiteral("121,534")},
        {"CR", QStringLiteral("1,5\r2"), false, QStringLiteral("121,534")},
        {"line separator", QStringLiteral("1,5\u20282"), false, QStringLiteral("121,534")},
        {"paragraph separator", QStringLiteral("1,5\u20292"), false, QStringLiteral("121,534")},
        {"next line", QStringLiteral("1,5\u00852"), false, QStringLiteral("121,534")},
        {"no line break", QStringLiteral("1,5 "), false, QStringLiteral("121,5 34")},
        {"empty first line", QStringLiteral("\n1,5"), false, QStringLiteral("1234")},
        {"over the selection", QStringLiteral("7\n8"), true, QStringLiteral("7")},
        // Past the length up to which the field keeps undo steps.
        {"long line", long_line + QStringLiteral("\r\n8"), false, QStringLiteral("12") + long_line + "34"},
        {"long line over the selection", long_line + QStringLiteral("\n"), true, long_line},
    };
    for (const char* way : {"Ctrl+V", "Shift+Insert", "context menu"}) {
      for (const Case& c : cases) {
        QTest::addRow("%s, %s", way, c.name) << QString::fromLatin1(way) << c.pasted << c.over_selection
                                            << c.expected;
      }
    }
  }

  void paste_brings_the_first_line() {
    QFETCH(QString, way);
    QFETCH(QString, pasted);
    QFETCH(bool, over_selection);
    QFETCH(QString, expected);
    QWidget window;
    frame::TEdit field(&window);
    field.setGeometry(10, 10, 89, 21);
    rechner_test::shown_and_active(window);
    field.setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(&field, QStringLiteral("1234"));
    if (over_selection) {
      field.selectAll();
    } else {
      field.setCursorPosition(2);
    }
    QGuiApplication::clipboard()->setText(pasted);

    if (way == QLatin1String("Ctrl+V")) {
      QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    } else if (way == QLatin1String("Shift+Insert")) {
      QTest::keyClick(&field, Qt::Key_Insert, Qt::ShiftModifier);
    } else {
      QContextMenuEvent menu_request(QContextMenuEvent::Mouse, QPoint(5, 5), field.mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(&field, &menu_request);
      QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
      QWidget* menu = QApplication::activePopupWidget();
      QAction* paste_entry = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QLineEdit::tr("&Paste"))) paste_entry = action;
      }
      QVERIFY(paste_entry != nullptr);
      paste_entry->trigger();
      menu->close();
    }
    QCOMPARE(field.text(), expected);
    // The caret follows what was pasted.
    QCOMPARE(field.cursorPosition(), expected.size() - (over_selection ? 0 : 2));
  }

  void start_up_show_state_data() {
    QTest::addColumn<frame::ShowState>("state");
    QTest::addColumn<Qt::WindowStates>("window_state");
    QTest::newRow("normal") << frame::ShowState::kNormal << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("maximised") << frame::ShowState::kMaximized << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("minimised") << frame::ShowState::kMinimized << Qt::WindowStates(Qt::WindowMinimized);
  }

  void start_up_show_state() {
    QFETCH(frame::ShowState, state);
    QFETCH(Qt::WindowStates, window_state);
    QWidget window;
    frame::show_main_window(window, state);
    QCOMPARE(window.windowState(), window_state);
    QCOMPARE(frame::startup_show_state(), frame::ShowState::kNormal);
  }
};

}  // namespace

RECHNER_GUI_TEST_MAIN(FrameTest)
#include "frame_test.moc"
