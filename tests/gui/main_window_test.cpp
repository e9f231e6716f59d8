// The calculator window as a user meets it: its layout, its keyboard, its
// buttons and the boxes the commands bring up.
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <new>
#include <stdexcept>

#include "calc/errors.h"
#include "calc/separator.h"
#include "frame/process/application.h"
#include "frame/widgets/dialogs.h"
#include "tests/gui/gui_test_support.h"
#include "u_rechner/failures.h"
#include "u_rechner/u_rechner.h"

using u_rechner::TForm1;
using rechner_test::when_modal;

namespace {

// Drives a TForm1 with simulated keys and clicks and compares what its widgets then show. Each
// slot ending in _data supplies the rows for the slot of the same name; init() sets the comma as
// separator before a row runs and cleanup() destroys the window in form_ after it. Tests that need
// focus or events call shown_form(), while pure layout checks build the form at a fixed
// resolution. A box holds up the click that raises it, so its handler is registered with
// when_modal first, copies what it sees into locals and closes the box; the checks follow once the
// click has returned.
QFont window_font(int pixels) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixels);
  return font;
}

// What a user sees of a box that came up.
struct SeenBox {
  // Stays false if no box came up or the widget was of another kind, so the tests check it before
  // the other fields.
  bool seen = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  int buttons = 0;
};

// Notes the next error box and closes it with its button.
void expect_error_box(SeenBox& seen) {
  // The lambda keeps a reference and runs later, while the box is up, so the caller's SeenBox has
  // to live until the click that raises the box has returned.
  when_modal([&seen](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    // A widget of another kind is closed unread, so its modal loop ends and the test fails on seen
    // instead of hanging. The comma with void() gives this return the same type as the lambda's
    // normal end.
    if (box == nullptr) return widget->close(), void();
    // Everything is copied before the click below, because the box may no longer exist once it is
    // closed.
    seen = {true, box->windowTitle(), box->text(), box->icon(), box->textFormat(),
            static_cast<int>(box->buttons().size())};
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
  });
}

// QtTest runs the private slots as tests, so a helper such as named() has to stay in the plain
// private section. QObject must be the first base, as moc requires.
class MainWindowTest : public QObject, private rechner_test::ShownFormFixture<TForm1> {
  Q_OBJECT

 private:
  // Works on form_, so shown_form() or an assignment to form_ has to come first. An unknown name
  // gives a null pointer.
  QWidget* named(const QString& name) { return form_->client_area()->findChild<QWidget*>(name); }

 private slots:
  // The separator is shared by the whole process, and the test of the settings change alters it,
  // so it is set again before every row.
  void init() { calc::set_decimal_separator(','); }
  // This also runs when a check has failed and left the test early, so no window stays behind to
  // take the focus from the next one.
  void cleanup() { form_.reset(); }

  void window_at_start() {
    TForm1& form = shown_form();
    QCOMPARE(form.windowTitle(), QStringLiteral("Taschenrechner"));
    // Qt's offscreen screen is 800x600, too narrow for the stored place
    // (467 + 435 > 800): the window moves left just until it fits.
    QCOMPARE(form.frameGeometry(), QRect(365, 133, 435, 300));
    QCOMPARE(form.EZ1->text(), QString());
    QCOMPARE(form.EZ2->text(), QString());
    QCOMPARE(form.EErg->text(), QString());
    QCOMPARE(form.LOpz->text(), QString());
    QCOMPARE(QApplication::focusWidget(), form.EZ1);
    QVERIFY(!form.scroll_area()->horizontalScrollBar()->isVisible());
    QVERIFY(!form.scroll_area()->verticalScrollBar()->isVisible());
  }

  void fonts_and_colours() {
    // The resolution is passed in, so the expected sizes don't depend on the screen the test runs
    // on. Fonts and palettes can be read without showing the window.
    TForm1 form(96);
    // The layout's sizes assume 13 pixels from one line to the next.
    QCOMPARE(QFontInfo(form.font()).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.text_height(), 13);
    QCOMPARE(form.LTitel->font().pixelSize(), 16);
    QVERIFY(form.LTitel->font().bold());
    QCOMPARE(form.LTitel->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(form.LGleich->font(), form.font());
    const QPalette system = QApplication::palette();
    QCOMPARE(form.palette().color(QPalette::Window), system.color(QPalette::Window));
    QCOMPARE(form.LGleich->palette().color(QPalette::Window), system.color(QPalette::Window));
    // Without this flag the label would not paint the Window colour checked above, but let its
    // parent show through.
    QVERIFY(form.LGleich->autoFillBackground());
    QCOMPARE(form.EZ1->palette().color(QPalette::Base), system.color(QPalette::Base));
  }

  void control_places_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    // Edit fields are 13 pixels of text plus eight of border and margin.
    QTest::newRow("EZ1") << "EZ1" << QRect(24, 80, 89, 21);
    QTest::newRow("EZ2") << "EZ2" << QRect(168, 80, 89, 21);
    QTest::newRow("EErg") << "EErg" << QRect(312, 80, 89, 21);
    QTest::newRow("BPlus") << "BPlus" << QRect(48, 128, 75, 25);
    QTest::newRow("BMinus") << "BMinus" << QRect(128, 128, 75, 25);
    QTest::newRow("BMal") << "BMal" << QRect(208, 128, 75, 25);
    QTest::newRow("BDurch") << "BDurch" << QRect(288, 128, 75, 25);
    QTest::newRow("BLoeschen") << "BLoeschen" << QRect(64, 216, 139, 25);
    QTest::newRow("BEnde") << "BEnde" << QRect(208, 216, 137, 25);
  }

  void control_places() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    form_ = std::make_unique<TForm1>(96);
    QWidget* control = named(name);
    QVERIFY(control != nullptr);
    // The geometry counts from the parent's corner, so the position of the window on the screen
    // and its frame don't enter into it.
    QCOMPARE(control->geometry(), place);
  }

  void captions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("title") << "LTitel" << "Taschenrechner";
    QTest::newRow("operator sign starts empty") << "LOpz" << "";
    QTest::newRow("equals sign") << "LGleich" << " = ";
    QTest::newRow("plus") << "BPlus" << "+";
    QTest::newRow("minus") << "BMinus" << "-";
    QTest::newRow("times") << "BMal" << "*";
    QTest::newRow("divide") << "BDurch" << "/";
    QTest::newRow("clear") << "BLoeschen" << QStringLiteral("Alles l\u00f6schen");
    QTest::newRow("quit") << "BEnde" << "Rechnungen beenden";
  }

  void captions() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    form_ = std::make_unique<TForm1>(96);
    QWidget* control = named(name);
    QVERIFY(control != nullptr);
    // Labels and buttons share no base class with a text() method, so the caption is read as a
    // property through the meta-object.
    const QVariant text = control->property("text");
    QCOMPARE(text.toString(), caption);
  }

  void labels_fit_their_captions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QString>("measured");
    QTest::addColumn<QFont>("font");
    QFont title = window_font(16);
    // Bold characters run wider, so the title has to be measured in the bold font; each row
    // therefore carries the font its label is measured with.
    title.setBold(true);
    QTest::newRow("title") << "LTitel" << QPoint(144, 32) << "Taschenrechner" << title;
    // An empty caption is as wide as one blank.
    QTest::newRow("empty sign") << "LOpz" << QPoint(128, 80) << " " << window_font(11);
    QTest::newRow("equals") << "LGleich" << QPoint(280, 80) << " = " << window_font(11);
  }

  void labels_fit_their_captions() {
    QFETCH(QString, name);
    QFETCH(QPoint, corner);
    QFETCH(QString, measured);
    QFETCH(QFont, font);
    form_ = std::make_unique<TForm1>(96);
    const QFontMetrics metrics(font);
    // The corner is a fixed number but the size is measured, because the width of a text depends
    // on how the font is rendered on the machine.
    QCOMPARE(named(name)->geometry(), QRect(corner, QSize(metrics.horizontalAdvance(measured), metrics.height())));
  }

  void sign_label_follows_its_text() {
    TForm1& form = shown_form();
    const QFontMetrics metrics(form.font());
    form.EZ1->setText("2");
    form.EZ2->setText("3");
    QTest::mouseClick(form.BMal, Qt::LeftButton);
    QCOMPARE(form.LOpz->text(), QStringLiteral(" * "));
    QCOMPARE(form.LOpz->geometry(), QRect(128, 80, metrics.horizontalAdvance(" * "), metrics.height()));
    QTest::mouseClick(form.BLoeschen, Qt::LeftButton);
    QCOMPARE(form.LOpz->text(), QStringLiteral(" "));
    // The label has to shrink again after the wider sign. One blank gives it the same width that
    // the empty caption has at the start.
    QCOMPARE(form.LOpz->geometry(), QRect(128, 80, metrics.horizontalAdvance(" "), metrics.height()));
  }

  void tab_order_wraps_and_skips_labels() {
    shown_form();
    // The focus starts in EZ1, so the first Tab lands on EZ2 and the ninth comes back to EZ1,
    // which shows the wrap. A label taking the focus would appear in the list as an extra name.
    const QStringList order = {"EZ2", "EErg", "BPlus", "BMinus", "BMal", "BDurch", "BLoeschen", "BEnde", "EZ1"};
    QStringList forward;
    for (int i = 0; i < order.size(); ++i) {
      // The key goes to whichever control has the focus at that moment, so every press carries on
      // from where the last one landed.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      forward << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(forward, order);

    QStringList backward;
    for (int i = 0; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
      backward << QApplication::focusWidget()->objectName();
    }
    // The forward lap ended in EZ1, so the first step back already wraps, to BEnde.
    QCOMPARE(backward, QStringList({"BEnde", "BLoeschen", "BDurch", "BMal", "BMinus", "BPlus", "EErg", "EZ2", "EZ1"}));
  }

  void arrows_on_buttons_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("Right") << "BPlus" << int(Qt::Key_Right) << "BMinus";
    // Arrows follow the tab order and not the picture: Down from BMal at x 208 goes to BDurch at x
    // 288 in the same row, not to a button below.
    QTest::newRow("Down") << "BMal" << int(Qt::Key_Down) << "BDurch";
    QTest::newRow("Left") << "BMinus" << int(Qt::Key_Left) << "BPlus";
    QTest::newRow("Up") << "BDurch" << int(Qt::Key_Up) << "BMal";
    QTest::newRow("Right from the last wraps to EZ1") << "BEnde" << int(Qt::Key_Right) << "EZ1";
    QTest::newRow("Left from the first button to EErg") << "BPlus" << int(Qt::Key_Left) << "EErg";
  }

  void arrows_on_buttons() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    shown_form();
    named(from)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(named(from), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
  }

  void arrows_in_edit_move_the_caret() {
    TForm1& form = shown_form();
    form.EZ1->setText("123");
    form.EZ1->setCursorPosition(3);
    QTest::keyClick(form.EZ1, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), form.EZ1);
    // The caret starts behind the third character, so one step left puts it at 2. On a button the
    // same key would have moved the focus instead.
    QCOMPARE(form.EZ1->cursorPosition(), 2);
  }

  void keys_on_focused_controls_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("result");
    // The test puts 2 and 3 into the operand fields: 2 + 3 = 5, 2 - 3 = -1 and 2 * 3 = 6.
    QTest::newRow("Enter on +") << "BPlus" << int(Qt::Key_Return) << " + " << "5";
    QTest::newRow("keypad Enter on -") << "BMinus" << int(Qt::Key_Enter) << " - " << "-1";
    QTest::newRow("Space on *") << "BMal" << int(Qt::Key_Space) << " * " << "6";
    // No button is a default or cancel button.
    QTest::newRow("Enter in EZ2 runs nothing") << "EZ2" << int(Qt::Key_Return) << "" << "";
    QTest::newRow("Escape on a button runs nothing") << "BEnde" << int(Qt::Key_Escape) << "" << "";
    QTest::newRow("Escape in EZ1 runs nothing") << "EZ1" << int(Qt::Key_Escape) << "" << "";
  }

  void keys_on_focused_controls() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, sign);
    QFETCH(QString, result);
    TForm1& form = shown_form();
    form.EZ1->setText("2");
    form.EZ2->setText("3");
    named(focus)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(named(focus), Qt::Key(key));
    QCOMPARE(form.LOpz->text(), sign);
    QCOMPARE(form.EErg->text(), result);
    // Catches a key that quits: BEnde has the focus in one of the Escape rows, and running its
    // command would hide the window.
    QVERIFY(form.isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
  }

  void entering_an_edit_field_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("selects_all");
    QTest::newRow("Tab") << "tab" << true;
    QTest::newRow("Shift+Tab") << "backtab" << true;
    QTest::newRow("arrow from a button") << "arrow" << true;
    QTest::newRow("from a command") << "command" << true;
    QTest::newRow("mouse click") << "mouse" << false;
  }

  void entering_an_edit_field() {
    QFETCH(QString, how);
    QFETCH(bool, selects_all);
    TForm1& form = shown_form();
    const QString text = QStringLiteral("123456");
    form.EZ2->setText(text);
    // Starts without a selection, so one that is found later can only come from entering the
    // field.
    form.EZ2->deselect();
    const QPoint click(form.EZ2->width() / 2, form.EZ2->height() / 2);
    if (how == "tab") {
      QTest::keyClick(form.EZ1, Qt::Key_Tab);
    } else if (how == "backtab") {
      // EErg follows EZ2 in the tab order, so a single Shift+Tab from here enters EZ2.
      form.EErg->setFocus(Qt::TabFocusReason);
      QTest::keyClick(form.EErg, Qt::Key_Tab, Qt::ShiftModifier);
    } else if (how == "arrow") {
      // EZ2 is reached from the buttons only through EErg; use EErg's neighbour.
      form.EErg->setText(text);
      form.EZ2->setFocus(Qt::TabFocusReason);
      form.BPlus->setFocus(Qt::TabFocusReason);
      form.EErg->deselect();
      QTest::keyClick(form.BPlus, Qt::Key_Left);
      QCOMPARE(QApplication::focusWidget(), form.EErg);
      QCOMPARE(form.EErg->selectedText(), text);
      // Leaves early because the checks below look at EZ2, while this case has entered EErg.
      return;
    } else if (how == "command") {
      form.focus_edit(calc::EditField::EZ2);
    } else {
      QTest::mouseClick(form.EZ2, Qt::LeftButton, {}, click);
    }
    QCOMPARE(QApplication::focusWidget(), form.EZ2);
    QCOMPARE(form.EZ2->selectedText(), selects_all ? text : QString());
    // A click sets the caret at the character under the mouse. The expected place is asked of the
    // field, as it depends on the width of the characters.
    if (how == "mouse") QCOMPARE(form.EZ2->cursorPosition(), form.EZ2->cursorPositionAt(click));
  }

  void commands_by_click_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("result");
    QTest::newRow("plus") << "BPlus" << "12,5" << "4" << " + " << "16,5";
    QTest::newRow("minus") << "BMinus" << "1" << "2,5" << " - " << "-1,5";
    QTest::newRow("times") << "BMal" << "12,5" << "4" << " * " << "50";
    QTest::newRow("divide") << "BDurch" << "1" << "4" << " / " << "0,25";
    // Only a zero divisor brings up the message; a zero dividend is an ordinary calculation with
    // the result 0.
    QTest::newRow("zero divided by five") << "BDurch" << "0" << "5" << " / " << "0";
  }

  void commands_by_click() {
    QFETCH(QString, button);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, sign);
    QFETCH(QString, result);
    TForm1& form = shown_form();
    QTest::keyClicks(form.EZ1, first);
    QTest::keyClick(form.EZ1, Qt::Key_Tab);
    QTest::keyClicks(form.EZ2, second);
    // The result field takes typing too; the next result replaces it.
    QTest::keyClick(form.EZ2, Qt::Key_Tab);
    QTest::keyClicks(form.EErg, "typed");
    QTest::mouseClick(named(button), Qt::LeftButton);
    QCOMPARE(form.LOpz->text(), sign);
    QCOMPARE(form.EErg->text(), result);
    QCOMPARE(form.EZ1->text(), first);
    QCOMPARE(form.EZ2->text(), second);
    // The clicked button keeps the focus.
    QCOMPARE(QApplication::focusWidget(), named(button));
  }

  void next_command_replaces_sign_and_result() {
    TForm1& form = shown_form();
    form.EZ1->setText("6");
    form.EZ2->setText("3");
    QTest::mouseClick(form.BMal, Qt::LeftButton);
    QCOMPARE(form.EErg->text(), QStringLiteral("18"));
    QTest::mouseClick(form.BDurch, Qt::LeftButton);
    QCOMPARE(form.LOpz->text(), QStringLiteral(" / "));
    // 6 / 3 = 2 shows that the command reads the operand fields again. Going on from the previous
    // result would give 18 / 3 = 6.
    QCOMPARE(form.EErg->text(), QStringLiteral("2"));
  }

  void clear_writes_one_blank_everywhere() {
    TForm1& form = shown_form();
    form.EZ1->setText("1");
    form.EZ2->setText("2");
    QTest::mouseClick(form.BPlus, Qt::LeftButton);
    QTest::mouseClick(form.BLoeschen, Qt::LeftButton);
    // Clearing leaves a blank and not the empty text the window starts with. A blank is no number,
    // so an arithmetic command straight after clearing fails with the message for ' '.
    for (const QString& text : {form.EZ1->text(), form.LOpz->text(), form.EZ2->text(), form.EErg->text()}) {
      QCOMPARE(text, QStringLiteral(" "));
    }
    QCOMPARE(QApplication::focusWidget(), form.BLoeschen);
  }

  void quit_button_closes_the_window() {
    TForm1& form = shown_form();
    // An operand no calculation would accept: quitting must not try to read it, or an error box
    // would hold up the click.
    form.EZ1->setText("no number");
    QTest::mouseClick(form.BEnde, Qt::LeftButton);
    QVERIFY(!form.isVisible());
  }

  void failure_shows_error_box_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "BPlus" << "abc" << "1"
                               << QStringLiteral("'abc' ist kein g\u00fcltiger Gleitkommawert.");
    // EZ1 is converted first, so the message quotes the empty text and not the x.
    QTest::newRow("empty first operand wins over a bad second")
        << "BMinus" << "" << "x" << QStringLiteral("'' ist kein g\u00fcltiger Gleitkommawert.");
    QTest::newRow("blank second operand") << "BMal" << "2" << " "
                                          << QStringLiteral("' ' ist kein g\u00fcltiger Gleitkommawert.");
    // The divisor is compared with zero only after both operands have been converted, so the bad
    // first one is reported and the message about the division doesn't come up.
    QTest::newRow("bad first operand beats division by zero")
        << "BDurch" << "x" << "0" << QStringLiteral("'x' ist kein g\u00fcltiger Gleitkommawert.");
    // Both operands are valid numbers, but 1E308 * 10 = 1E309 lies above the largest double, about
    // 1.8E308.
    QTest::newRow("overflow") << "BMal" << "1E308" << "10" << QStringLiteral("Gleitkomma\u00fcberlauf.");
    // The operand is shown as typed, never read as markup.
    QTest::newRow("markup stays text") << "BPlus" << "<b>1</b>" << "1"
                                       << QStringLiteral("'<b>1</b>' ist kein g\u00fcltiger Gleitkommawert.");
  }

  void failure_shows_error_box() {
    QFETCH(QString, button);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    TForm1& form = shown_form();
    form.EZ1->setText(first);
    form.EZ2->setText(second);
    form.EErg->setText("7");
    SeenBox seen;
    expect_error_box(seen);
    QTest::mouseClick(named(button), Qt::LeftButton);
    QVERIFY(seen.seen);
    QCOMPARE(seen.title, frame::TApplication::instance()->title());
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.buttons, 1);
    // The sign went up before the failure; the old result stays.
    QCOMPARE(form.LOpz->text(), named(button)->property("text").toString().prepend(' ').append(' '));
    QCOMPARE(form.EErg->text(), QStringLiteral("7"));
  }

  void calculator_goes_on_after_an_error_box() {
    TForm1& form = shown_form();
    form.EZ1->setText("abc");
    form.EZ2->setText("1");
    for (int box = 0; box < 2; ++box) {
      // A fresh record for each round, so the first box can't stand in for a second one that fails
      // to come up.
      SeenBox seen;
      expect_error_box(seen);
      QTest::mouseClick(form.BPlus, Qt::LeftButton);
      QVERIFY2(seen.seen, qPrintable(QStringLiteral("box %1 did not come up").arg(box + 1)));
    }
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    form.EZ1->setText("2");
    QTest::mouseClick(form.BPlus, Qt::LeftButton);
    // EZ2 still holds 1 from before the boxes, so 2 + 1 = 3.
    QCOMPARE(form.EErg->text(), QStringLiteral("3"));
  }

  void division_by_zero_message_data() {
    QTest::addColumn<QString>("closed_by");
    QTest::newRow("OK button") << "button";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
  }

  void division_by_zero_message() {
    QFETCH(QString, closed_by);
    TForm1& form = shown_form();
    form.EZ1->setText("7");
    form.EZ2->setText("0");
    form.EErg->setText("old");
    bool seen = false;
    QString title, text, button_text;
    int buttons = 0, icons = 0;
    QPoint centre_offset;
    when_modal([&](QWidget* widget) {
      auto* dialog = qobject_cast<frame::TMessageForm*>(widget);
      // This message is a TMessageForm and no QMessageBox, so expect_error_box would close it
      // unread; the test needs a handler of its own.
      if (dialog == nullptr) return widget->close(), void();
      seen = true;
      title = dialog->windowTitle();
      text = dialog->text_label()->text();
      const auto push_buttons = dialog->findChildren<QPushButton*>();
      buttons = static_cast<int>(push_buttons.size());
      button_text = push_buttons.value(0)->text();
      // Labels that hold text have a null pixmap and add nothing, so the count is that of the
      // pictures in the dialog.
      for (const QLabel* label : dialog->findChildren<QLabel*>()) icons += label->pixmap().isNull() ? 0 : 1;
      centre_offset = dialog->frameGeometry().center() - dialog->screen()->geometry().center();
      // A row matches exactly one of these four lines, and every way of closing has to lead to the
      // same state afterwards. The position was measured above, while the dialog was still up.
      if (closed_by == "button") QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
      if (closed_by == "enter") QTest::keyClick(dialog, Qt::Key_Return);
      if (closed_by == "escape") QTest::keyClick(dialog, Qt::Key_Escape);
      if (closed_by == "close") dialog->close();
    });
    QTest::mouseClick(form.BDurch, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(title, frame::TApplication::instance()->title());
    QCOMPARE(text, QStringLiteral("Unerlaubte Division durch Null!"));
    QCOMPARE(buttons, 1);
    QCOMPARE(button_text, QStringLiteral("OK"));
    QCOMPARE(icons, 0);
    // The centre of a rectangle is rounded to whole pixels, so a difference of one is allowed in
    // each direction.
    QVERIFY2(qAbs(centre_offset.x()) <= 1 && qAbs(centre_offset.y()) <= 1,
             qPrintable(QStringLiteral("dialog off the centre by %1, %2").arg(centre_offset.x()).arg(centre_offset.y())));
    // EZ2 is emptied and takes the focus; the rest stays.
    QCOMPARE(form.EZ2->text(), QString());
    // The window may become active again only after the click has returned, so the focus is polled
    // for a while and not read once.
    QTRY_COMPARE(QApplication::focusWidget(), form.EZ2);
    QCOMPARE(form.EZ1->text(), QStringLiteral("7"));
    QCOMPARE(form.EErg->text(), QStringLiteral("old"));
    QCOMPARE(form.LOpz->text(), QStringLiteral(" / "));
  }

  // A failure of any kind stops in the error box; the calculator's own are
  // named by their class in the last-resort box. Any other failure's what()
  // is English for developers: the user reads a German message of its kind.
  void failures_read_as_the_program_names_them() {
    QString text;
    when_modal([&](QWidget* box) {
      if (auto* message_box = qobject_cast<QMessageBox*>(box)) text = message_box->text();
      box->close();
    });
    u_rechner::show_failure(std::runtime_error("kaputt"));
    QCOMPARE(text, QStringLiteral("Ein interner Fehler ist aufgetreten."));
    // The second box gets a handler of its own, registered before show_failure, which returns only
    // when the box has been closed.
    when_modal([&](QWidget* box) {
      if (auto* message_box = qobject_cast<QMessageBox*>(box)) text = message_box->text();
      box->close();
    });
    u_rechner::show_failure(std::bad_alloc());
    QCOMPARE(text, QStringLiteral("Der Arbeitsspeicher reicht nicht aus."));

    const frame::FailureText no_memory = u_rechner::failure_text(std::bad_array_new_length());
    // std::bad_array_new_length derives from std::bad_alloc: it shares the message about memory
    // but keeps its own class name.
    QCOMPARE(no_memory.class_name, QStringLiteral("std::bad_array_new_length"));
    QCOMPARE(no_memory.message, QStringLiteral("Der Arbeitsspeicher reicht nicht aus."));

    const frame::FailureText overflow = u_rechner::failure_text(calc::EOverflow(std::string(calc::kMsgOverflow.text)));
    QCOMPARE(overflow.class_name, QStringLiteral("EOverflow"));
    QCOMPARE(overflow.message, QStringLiteral("Gleitkomma\u00fcberlauf."));
    // A message quoting a NUL is shown whole.
    const frame::FailureText quoted = u_rechner::failure_text(calc::invalid_float_error(std::string("1\0" "2", 3)));
    QCOMPARE(quoted.class_name, QStringLiteral("EConvertError"));
    // The length 3 keeps the NUL inside the std::string, and the split literal stops the 2 from
    // being read as part of the octal escape. The expected text is joined around QChar(0) in the
    // same way.
    QCOMPARE(quoted.message, QStringLiteral("'1") + QChar(0) + QStringLiteral("2' ist kein g\u00fcltiger Gleitkommawert."));
  }

  void settings_change_reloads_the_separator() {
    TForm1& form = shown_form();
    // The variable has to change before the event is sent, because the event is what makes the
    // program read the separator again. sendEvent returns after delivery, so the point already
    // holds for the next calculation.
    qputenv("LC_ALL", "C.UTF-8");
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &change);
    form.EZ1->setText("1.5");
    form.EZ2->setText("2");
    QTest::mouseClick(form.BPlus, Qt::LeftButton);
    QCOMPARE(form.EErg->text(), QStringLiteral("3.5"));

    qputenv("LC_ALL", "de_DE.UTF-8");
    // sendEvent doesn't take ownership, so the same event on the stack can be sent a second time.
    QCoreApplication::sendEvent(qApp, &change);
    QCOMPARE(calc::decimal_separator(), ',');
    form.EZ1->setText("1,5");
    QTest::mouseClick(form.BPlus, Qt::LeftButton);
    QCOMPARE(form.EErg->text(), QStringLiteral("3,5"));
    // The environment outlives this test. No event follows, so the separator stays as it is until
    // init() sets it for the next test.
    qputenv("LC_ALL", "C.UTF-8");
  }

  void window_size_moves_no_control() {
    TForm1& form = shown_form();
    QScrollArea* scroll = form.scroll_area();
    // Smaller than the contents in both directions: BEnde alone reaches to 208 + 137 = 345 across
    // and 216 + 25 = 241 down.
    form.resize(200, 120);
    QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QCOMPARE(form.EZ1->geometry(), QRect(24, 80, 89, 21));
    QCOMPARE(form.BEnde->geometry(), QRect(208, 216, 137, 25));

    form.showMaximized();
    QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    // Measured from the window's corner, the place equals the one in the layout only if the
    // contents sit unscrolled and uncentred at the top left.
    QCOMPARE(form.EErg->mapTo(&form, QPoint(0, 0)), QPoint(312, 80));
    QCOMPARE(form.BEnde->mapTo(&form, QPoint(0, 0)), QPoint(208, 216));
  }

  void layout_at_120_dpi() {
    TForm1 form(120);
    // -11 * 120 / 96 = -13.75: characters 14 pixels high, 16 to the line.
    QCOMPARE(form.font().pixelSize(), 14);
    QCOMPARE(form.text_height(), 16);
    // Every edge times 16/13, rounded; edit fields 16 + 8 high.
    QCOMPARE(form.EZ1->geometry(), QRect(30, 98, 109, 24));
    // Edges are scaled, not sizes. The top 128 becomes 157.5 and rounds to 158, the bottom 153
    // becomes 188.3 and rounds to 188, so the height is 30. BEnde has the same stored height of
    // 25, but its edges round to 266 and 297, which makes 31.
    QCOMPARE(form.BPlus->geometry(), QRect(59, 158, 92, 30));
    QCOMPARE(form.BEnde->geometry(), QRect(256, 266, 169, 31));
    QCOMPARE(form.LTitel->pos(), QPoint(177, 39));
    QCOMPARE(form.LTitel->font().pixelSize(), 20);  // 16 * 16/13 = 19.7
    QCOMPARE(form.LOpz->height(), 16);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The outer size stays; the wider layout scrolls.
    QCOMPARE(form.frameGeometry(), QRect(365, 133, 435, 300));
    // The right edge of EErg moves from 401 to 494, beyond the outer width of 435, which at 96 dpi
    // was wide enough.
    QTRY_VERIFY(form.scroll_area()->horizontalScrollBar()->isVisible());
  }
};

}  // namespace

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates for it has to be
// included down here, after the class.
RECHNER_GUI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
