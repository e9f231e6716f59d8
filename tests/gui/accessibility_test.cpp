// What assistive technology reads of the window: the edit fields' text by
// character, word and line at every offset, their attribute run, selection
// and editing; the operator label's name; the announcements of results; the
// error box's message.
#include <QAccessible>
#include <QMessageBox>
#include <QTest>

#include "calc/separator.h"
#include "frame/widgets/accessible_edit.h"
#include "frame/widgets/controls.h"
#include "frame/widgets/dialogs.h"
#include "tests/gui/gui_test_support.h"
#include "u_rechner/u_rechner.h"

using frame::TextSegment;
using u_rechner::TForm1;

Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)
Q_DECLARE_METATYPE(TextSegment)

namespace frame {

bool operator==(TextSegment a, TextSegment b) { return a.start == b.start && a.end == b.end; }

char* toString(const TextSegment& segment) {
  return QTest::toString(QStringLiteral("[%1, %2)").arg(segment.start).arg(segment.end));
}

}  // namespace frame

namespace {

// What the window's notifications for screen readers say now, in the order
// they were made; a hidden one says nothing. (Qt sends no events to
// assistive technology on the offscreen platform; the AT-SPI and Orca tests
// see them go out.)
QStringList announcements(QWidget& window) {
  QStringList messages;
  for (QObject* child : window.children()) {
    QAccessibleInterface* object = QAccessible::queryAccessibleInterface(child);
    if (object == nullptr || object->role() != QAccessible::Notification || object->state().invisible) continue;
    QAccessibleInterface* label = object->childCount() == 1 ? object->child(0) : nullptr;
    if (label != nullptr && label->role() == QAccessible::StaticText && !label->state().invisible) {
      messages << label->text(QAccessible::Name);
    }
  }
  return messages;
}

class AccessibilityTest : public QObject, private rechner_test::ShownFormFixture<TForm1> {
  Q_OBJECT

 private slots:
  void init() { calc::set_decimal_separator(','); }
  void cleanup() { form_.reset(); }

  void segments_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<TextSegment>("at");
    QTest::addColumn<TextSegment>("before");
    QTest::addColumn<TextSegment>("after");
    const auto word = QAccessible::WordBoundary;
    const auto character = QAccessible::CharBoundary;
    const auto line = QAccessible::LineBoundary;
    QTest::newRow("a number is one word") << "12,5" << word << 1 << TextSegment{0, 4} << TextSegment{0, 0}
                                          << TextSegment{4, 4};
    // Where word navigation leaves the caret; Qt's own answer never came.
    QTest::newRow("word at the end") << "12,5" << word << 4 << TextSegment{0, 4} << TextSegment{0, 0}
                                     << TextSegment{4, 4};
    QTest::newRow("word past the end") << "12,5" << word << 99 << TextSegment{0, 4} << TextSegment{0, 0}
                                       << TextSegment{4, 4};
    QTest::newRow("word before the start") << "12,5" << word << -3 << TextSegment{0, 4} << TextSegment{0, 0}
                                           << TextSegment{4, 4};
    QTest::newRow("a word takes the blank after it")
        << "12 abc" << word << 2 << TextSegment{0, 3} << TextSegment{0, 0} << TextSegment{3, 6};
    QTest::newRow("second word") << "12 abc" << word << 4 << TextSegment{3, 6} << TextSegment{0, 3}
                                 << TextSegment{6, 6};
    QTest::newRow("leading blanks before the first word")
        << "  7" << word << 0 << TextSegment{0, 2} << TextSegment{0, 0} << TextSegment{2, 3};
    QTest::newRow("sign, number with exponent")
        << "-3,25E+4" << word << 3 << TextSegment{1, 7} << TextSegment{0, 1} << TextSegment{7, 8};
    QTest::newRow("exponent digits at the end")
        << "-3,25E+4" << word << 8 << TextSegment{7, 8} << TextSegment{1, 7} << TextSegment{8, 8};
    QTest::newRow("a comma between letters parts words")
        << "a,b" << word << 0 << TextSegment{0, 2} << TextSegment{0, 0} << TextSegment{2, 3};
    QTest::newRow("a comma after the last digit") << "5," << word << 1 << TextSegment{0, 2} << TextSegment{0, 0}
                                                  << TextSegment{2, 2};
    QTest::newRow("no word at all") << "+ -" << word << 1 << TextSegment{0, 3} << TextSegment{0, 0}
                                    << TextSegment{3, 3};
    QTest::newRow("empty text, word") << "" << word << 0 << TextSegment{0, 0} << TextSegment{0, 0}
                                      << TextSegment{0, 0};
    QTest::newRow("character") << "ab" << character << 0 << TextSegment{0, 1} << TextSegment{0, 0}
                               << TextSegment{1, 2};
    QTest::newRow("no character at the end")
        << "ab" << character << 2 << TextSegment{2, 2} << TextSegment{1, 2} << TextSegment{2, 2};
    // U+1F600 takes two UTF-16 code units.
    QTest::newRow("a surrogate pair is one character")
        << QString::fromUtf8("a\U0001F600b") << character << 2 << TextSegment{1, 3} << TextSegment{0, 1}
        << TextSegment{3, 4};
    QTest::newRow("letters beyond the first plane make words")
        << QString::fromUtf8("\U0001D400\U0001D401 x") << word << 1 << TextSegment{0, 5} << TextSegment{0, 0}
        << TextSegment{5, 6};
    QTest::newRow("line, anywhere") << "12 abc" << line << 6 << TextSegment{0, 6} << TextSegment{0, 0}
                                    << TextSegment{6, 6};
    QTest::newRow("empty text, line") << "" << line << 0 << TextSegment{0, 0} << TextSegment{0, 0}
                                      << TextSegment{0, 0};
  }

  void segments() {
    QFETCH(QString, text);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(int, offset);
    QFETCH(TextSegment, at);
    QFETCH(TextSegment, before);
    QFETCH(TextSegment, after);
    QCOMPARE(frame::segment_at(text, offset, boundary), at);
    QCOMPARE(frame::segment_before(text, offset, boundary), before);
    QCOMPARE(frame::segment_after(text, offset, boundary), after);
  }

  // Every query a screen reader makes of a field, at every offset and past
  // the end, answered by the field's own interface.
  void field_answers_every_offset() {
    TForm1& form = shown_form();
    form.EZ1->setText(QStringLiteral("12,5 x"));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form.EZ1);
    QVERIFY(field != nullptr);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Erster Operand"));
    QVERIFY(field->state().editable);
    QVERIFY(field->state().selectableText);
    QAccessibleTextInterface* text = field->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), 6);
    int start_of_run = -1;
    int end_of_run = -1;
    for (int offset = 0; offset <= 7; ++offset) {
      int start = -1;
      int end = -1;
      const QString word = text->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
      QCOMPARE(word, offset < 5 ? QStringLiteral("12,5 ") : QStringLiteral("x"));
      text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
      QCOMPARE(QPair(start, end), QPair(0, 6));
      if (offset < 6) {
        // One run, whole: a run of (offset, offset) reads one character short.
        text->attributes(offset, &start, &end);
        QCOMPARE(QPair(start, end), QPair(0, 6));
        QCOMPARE(text->textAtOffset(offset, QAccessible::CharBoundary, &start, &end), form.EZ1->text().mid(offset, 1));
      }
    }
    QVERIFY(text->attributes(0, &start_of_run, &end_of_run).contains(QStringLiteral("font-family:")));
    QCOMPARE(text->text(0, -1), QStringLiteral("12,5 x"));
    QCOMPARE(text->text(2, 99), QStringLiteral(",5 x"));
  }

  // The text a user selects, and the caret, as the field has them; and the
  // other way round.
  void selection_and_caret() {
    TForm1& form = shown_form();
    form.EZ2->setText(QStringLiteral("1234"));
    form.focus_edit(calc::EditField::EZ2);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(form.EZ2)->textInterface();
    int start = -1;
    int end = -1;
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(QPair(start, end), QPair(0, 4));
    text->setSelection(0, 1, 3);
    QCOMPARE(form.EZ2->selectedText(), QStringLiteral("23"));
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    text->setCursorPosition(99);
    QCOMPARE(form.EZ2->cursorPosition(), 4);
    QCOMPARE(text->cursorPosition(), 4);
  }

  void editing_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("result");
    QTest::newRow("insert") << "insert" << "12,57";
    QTest::newRow("replace") << "replace" << "1x5";
    QTest::newRow("delete") << "delete" << "15";
    QTest::newRow("set the whole text") << "set" << "7";
  }

  void editing() {
    QFETCH(QString, operation);
    QFETCH(QString, result);
    TForm1& form = shown_form();
    form.EZ1->setText(QStringLiteral("12,5"));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form.EZ1);
    QAccessibleEditableTextInterface* editable = field->editableTextInterface();
    QVERIFY(editable != nullptr);
    if (operation == "insert") editable->insertText(99, QStringLiteral("7"));
    if (operation == "replace") editable->replaceText(1, 3, QStringLiteral("x"));
    if (operation == "delete") editable->deleteText(1, 3);
    if (operation == "set") field->setText(QAccessible::Value, QStringLiteral("7"));
    QCOMPARE(form.EZ1->text(), result);
  }

  // After the clear command each field holds one blank, which looks empty;
  // it reads empty, while the commands still read the blank.
  void blank_field_reads_empty() {
    TForm1& form = shown_form();
    form.BLoeschenClick();
    form.focus_edit(calc::EditField::EZ1);
    QCOMPARE(form.EZ1->text(), QStringLiteral(" "));
    QCOMPARE(form.EZ1->selectedText(), QStringLiteral(" "));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form.EZ1);
    QAccessibleTextInterface* text = field->textInterface();
    QCOMPARE(field->text(QAccessible::Value), QString());
    QCOMPARE(text->characterCount(), 0);
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->cursorPosition(), 0);
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(1, QAccessible::LineBoundary, &start, &end), QString());
    QCOMPARE(QPair(start, end), QPair(0, 0));
    QCOMPARE(form.read_text(calc::EditField::EZ1), " ");
  }

  // A label is read by its name alone, so the operator label's name carries
  // the sign in words.
  void operator_label_names_its_sign_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("plus") << "BPlus" << "Rechenzeichen Plus";
    QTest::newRow("minus") << "BMinus" << "Rechenzeichen Minus";
    QTest::newRow("times") << "BMal" << "Rechenzeichen Mal";
    QTest::newRow("divided by") << "BDurch" << "Rechenzeichen Durch";
    QTest::newRow("cleared") << "BLoeschen" << "Rechenzeichen";
  }

  void operator_label_names_its_sign() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    TForm1& form = shown_form();
    QCOMPARE(QAccessible::queryAccessibleInterface(form.LOpz)->text(QAccessible::Name),
             QStringLiteral("Rechenzeichen"));
    form.EZ1->setText(QStringLiteral("8"));
    form.EZ2->setText(QStringLiteral("2"));
    form.BMal->click();  // a sign first, so that clearing has one to take away
    QTest::mouseClick(form.client_area()->findChild<QWidget*>(button), Qt::LeftButton);
    QCOMPARE(QAccessible::queryAccessibleInterface(form.LOpz)->text(QAccessible::Name), name);
  }

  // The focus stays on the button; the result reaches the screen reader as
  // a notification.
  void results_are_announced() {
    TForm1& form = shown_form();
    QCOMPARE(announcements(form), QStringList());
    QTest::keyClicks(form.EZ1, "12,5");
    QTest::keyClick(form.EZ1, Qt::Key_Tab);
    QTest::keyClicks(form.EZ2, "4");
    form.BMal->setFocus();
    QTest::keyClick(form.BMal, Qt::Key_Return);
    QCOMPARE(announcements(form), QStringList{QStringLiteral("Ergebnis 50")});
    QCOMPARE(QApplication::focusWidget(), form.BMal);

    form.BLoeschen->setFocus();
    QTest::keyClick(form.BLoeschen, Qt::Key_Return);
    QVERIFY(announcements(form).contains(QString::fromUtf8("Alles gel\u00f6scht")));
    QCOMPARE(QApplication::focusWidget(), form.BLoeschen);
  }

  // A screen reader that falls behind reads a notification when it gets to
  // it, results typed faster than it speaks included: each message must
  // still be there then in a notification of its own, not only the latest.
  void each_announcement_keeps_its_message() {
    TForm1& form = shown_form();
    QStringList said;
    for (int first = 1; first <= 8; ++first) {
      form.EZ1->setText(QString::number(first));
      form.EZ2->setText(QStringLiteral("1"));
      QTest::keyClick(form.BPlus, Qt::Key_Return);
      said << QStringLiteral("Ergebnis %1").arg(first + 1);
    }
    QCOMPARE(announcements(form), said);
  }

  // A command that fails writes no result: its box speaks for itself.
  void failure_announces_no_result() {
    TForm1& form = shown_form();
    form.EZ1->setText(QStringLiteral("7"));
    form.EZ2->setText(QStringLiteral("0"));
    rechner_test::when_modal([](QWidget* box) { box->close(); });
    form.BDurchClick();
    QCOMPARE(announcements(form), QStringList());
  }

  // With Qt 6.8 and later the error box's message is the description of its
  // alert as well as its label's text, as much of it as the box shows: Orca
  // 51 reads an alert's description and passes over its label, which can
  // take the focus. With Qt 6.4 there is no description, which Orca 43
  // would read after the label.
  void error_box_describes_its_message() {
    for (const QString& text : {QString::fromUtf8("' ' ist kein g\u00fcltiger Gleitkommawert."),
                                QStringLiteral("'%1' ist kein g\u00fcltiger Gleitkommawert.").arg(QString(400, u'9'))}) {
      const auto box = frame::make_error_box(QStringLiteral("p_rechner"), text);
      QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box.get());
      QCOMPARE(alert->role(), QAccessible::AlertMessage);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
      QCOMPARE(alert->text(QAccessible::Description), frame::box_text(text));
#else
      QCOMPARE(alert->text(QAccessible::Description), QString());
#endif
    }
  }
};

}  // namespace

RECHNER_GUI_TEST_MAIN(AccessibilityTest)

#include "accessibility_test.moc"
