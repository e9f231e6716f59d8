// Operands a user pastes rather than types: a megabyte of digits or of
// random bytes, format directives, broken UTF-8, control characters,
// direction marks and markup. Whatever the field keeps of them, "+" must
// finish, the error box must quote that text as plain data (shortened in the
// middle on screen when it is long, whole when copied with Ctrl+C), the box
// must fit on the screen, and the calculator must go on working afterwards.
//
// The time each step takes is printed, not judged: only a hang (the test's
// time-out) fails the run.
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTextLayout>

#include <random>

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

constexpr qsizetype kMegabyte = qsizetype{1} << 20;
// A fixed seed, so that a failing run can be repeated byte for byte.
constexpr std::uint32_t kRandomSeed = 20240607;

QByteArray megabyte_of_digits() {
  QByteArray digits(kMegabyte, '0');
  for (qsizetype i = 0; i < digits.size(); ++i) digits[i] = static_cast<char>('1' + i % 9);
  return digits;
}

QByteArray megabyte_of_random_bytes() {
  std::mt19937 engine(kRandomSeed);
  std::uniform_int_distribution<int> byte(0, 255);
  QByteArray bytes(kMegabyte, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(byte(engine));
  return bytes;
}

constexpr char16_t kIsolateStart = u'\u2068';
constexpr char16_t kIsolateEnd = u'\u2069';

// The box's text for an operand: one outside ASCII stands between the
// isolate marks (when it brings no isolate marks of its own, one pair).
QString conversion_message(const QString& operand) {
  bool ascii = true;
  for (const QChar c : operand) ascii = ascii && c.unicode() < 0x80;
  const QString quoted = ascii ? operand : QChar(kIsolateStart) + operand + QChar(kIsolateEnd);
  return QStringLiteral("'") + quoted + QStringLiteral("' ist kein g\u00fcltiger Gleitkommawert.");
}

// Lays `text` out on one line as a left-to-right label does, and returns
// the x position of the cursor before each of its characters.
QList<qreal> caret_positions(const QString& text) {
  QTextLayout layout(text, QApplication::font());
  QTextOption option;
  option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  QList<qreal> x;
  for (qsizetype i = 0; i <= text.size(); ++i) x.append(line.cursorToX(static_cast<int>(i)));
  return x;
}

// Puts `bytes` on the clipboard as a pasting program offers them: UTF-8 text,
// not checked for being valid UTF-8.
void offer_on_clipboard(const QByteArray& bytes) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
  data->setData(QStringLiteral("text/plain"), bytes);
  QApplication::clipboard()->setMimeData(data);
}

// Replaces the field's text by the clipboard's, with the keys a user presses.
void paste_into(QLineEdit* field) {
  field->setFocus(Qt::TabFocusReason);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// What the test saw of the error box while it was up.
struct SeenBox {
  bool seen = false;
  QString text;
  QString copied;  // what Ctrl+C in the box put on the clipboard
  Qt::TextFormat box_format = Qt::AutoText;
  Qt::TextFormat label_format = Qt::AutoText;
  QRect geometry;
  qint64 up_after_ms = -1;
};

void expect_error_box(SeenBox& seen, const QElapsedTimer& clock) {
  when_modal([&seen, &clock](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr) return widget->close(), void();
    seen.seen = true;
    seen.up_after_ms = clock.elapsed();
    seen.text = box->text();
    seen.box_format = box->textFormat();
    // The label that draws the text decides whether markup is interpreted.
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      seen.label_format = label->textFormat();
    }
    seen.geometry = box->frameGeometry();
    box->activateWindow();
    if (!QTest::qWaitForWindowActive(box)) qWarning("the error box did not become active");
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    seen.copied = QApplication::clipboard()->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
}

class HostileInputTest : public QObject, private rechner_test::ShownFormFixture<TForm1> {
  Q_OBJECT

 private:
  // After whatever went before, an ordinary calculation still comes out right.
  void calculator_still_works() {
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    TForm1& form = *form_;
    form.EZ1->setText(QStringLiteral("12,5"));
    form.EZ2->setText(QStringLiteral("4"));
    QTest::mouseClick(form.BMal, Qt::LeftButton);
    QCOMPARE(form.EErg->text(), QStringLiteral("50"));
    QCOMPARE(form.LOpz->text(), QStringLiteral(" * "));
  }

 private slots:
  void init() { calc::set_decimal_separator(','); }
  void cleanup() {
    form_.reset();
    QApplication::clipboard()->clear();
  }

  void pasted_operand_is_quoted_verbatim_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("pasted");
    // Whether the field must keep the pasted text exactly, as UTF-8 decodes
    // it; otherwise only what it keeps must be what the box quotes.
    QTest::addColumn<bool>("kept_whole");

    QTest::newRow("megabyte of digits, first operand") << "EZ1" << megabyte_of_digits() << true;
    QTest::newRow("megabyte of digits, second operand") << "EZ2" << megabyte_of_digits() << true;
    QTest::newRow("megabyte of random bytes") << "EZ1" << megabyte_of_random_bytes() << false;
    // Would print memory or write through a pointer if the operand were
    // ever used as a format.
    QTest::newRow("format directives") << "EZ1" << QByteArray("%s%n%x%p%d%%%1%2%ls") << true;
    QTest::newRow("format directives, second operand") << "EZ2" << QByteArray("%n%n%n%n%s%s%s%s") << true;
    // A lone continuation byte, a truncated sequence, an overlong slash and
    // an encoded surrogate: UTF-8 decoding replaces each.
    QTest::newRow("invalid UTF-8") << "EZ1" << QByteArray("1\x80" "2\xc3(\xc0\xaf\xed\xa0\x80\xff") << true;
    // A NUL inside the text: the quote must go on past it.
    QTest::newRow("NUL character") << "EZ1" << QByteArray("1\0" "2", 3) << true;
    QTest::newRow("control characters") << "EZ1" << QByteArray("1\t2\r\n3\x01\x1b[31m\x7f\b4") << false;
    QTest::newRow("control characters, second operand") << "EZ2" << QByteArray("\x1b]0;x\x07\x0b\x0c") << false;
    // Right-to-left override, right-to-left mark, pop directional
    // formatting: they reorder what is shown, never what is quoted.
    QTest::newRow("right-to-left marks") << "EZ1" << QByteArray("\u202e12\u200f,5\u202c") << true;
    QTest::newRow("markup") << "EZ1" << QByteArray("<b>x</b><img src=\"y\">&amp;<br><a href=\"z\">1</a>") << true;
    QTest::newRow("rich text header") << "EZ2" << QByteArray("<!DOCTYPE html><html><body><h1>1</h1>") << true;
  }

  void pasted_operand_is_quoted_verbatim() {
    QFETCH(QString, field);
    QFETCH(QByteArray, pasted);
    QFETCH(bool, kept_whole);
    TForm1& form = shown_form();
    QLineEdit* target = field == QLatin1String("EZ1") ? form.EZ1 : form.EZ2;
    QLineEdit* other = target == form.EZ1 ? form.EZ2 : form.EZ1;
    other->setText(QStringLiteral("1"));
    form.EErg->setText(QStringLiteral("7"));

    QElapsedTimer clock;
    clock.start();
    offer_on_clipboard(pasted);
    paste_into(target);
    const qint64 paste_ms = clock.elapsed();
    const QString held = target->text();
    QVERIFY2(!held.isEmpty(), "the paste left the field empty");
    if (kept_whole) QCOMPARE(held, QString::fromUtf8(pasted));

    SeenBox seen;
    clock.restart();
    expect_error_box(seen, clock);
    QTest::mouseClick(form.BPlus, Qt::LeftButton);
    const qint64 command_ms = clock.elapsed();

    QVERIFY2(seen.seen, "no error box came up");
    // The box shows the message, shortened in the middle when it is too long
    // to lay out; Ctrl+C gives the whole of it.
    const QString message = conversion_message(held);
    QCOMPARE(seen.text, frame::box_text(message));
    // Past a left-to-right mark the box may set first.
    const QString shown = seen.text.startsWith(QChar(0x200E)) ? seen.text.mid(1) : seen.text;
    QVERIFY(shown.startsWith(message.left(50)));
    QVERIFY(shown.endsWith(QStringLiteral("' ist kein g\u00fcltiger Gleitkommawert.")));
    const QString copy = frame::TApplication::instance()->title() + QStringLiteral("\n\n") + message + QStringLiteral("\n");
    QCOMPARE(seen.copied.size(), copy.size());
    QCOMPARE(seen.copied, copy);
    // And the box fits on the screen, its OK button within reach.
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY2(seen.geometry.height() <= screen.height() && seen.geometry.width() <= screen.width(),
             qPrintable(QStringLiteral("box %1x%2").arg(seen.geometry.width()).arg(seen.geometry.height())));
    QCOMPARE(seen.box_format, Qt::PlainText);
    QCOMPARE(seen.label_format, Qt::PlainText);
    // The command changed nothing it should not have.
    QCOMPARE(target->text(), held);
    QCOMPARE(form.LOpz->text(), QStringLiteral(" + "));
    QCOMPARE(form.EErg->text(), QStringLiteral("7"));

    qInfo("%s: field holds %lld characters; paste %lld ms, box up after %lld ms, "
          "command done after %lld ms; box %dx%d at %d,%d",
          QTest::currentDataTag(), static_cast<long long>(held.size()), static_cast<long long>(paste_ms),
          static_cast<long long>(seen.up_after_ms), static_cast<long long>(command_ms), seen.geometry.width(),
          seen.geometry.height(), seen.geometry.x(), seen.geometry.y());
    calculator_still_works();
  }

  // Whatever an operand holds, the message reads as it is written: the
  // opening quote first, the operand, then "' ist kein gültiger
  // Gleitkommawert." from left to right, never turned round or split.
  void operand_cannot_reorder_the_message_data() {
    QTest::addColumn<QString>("operand");
    QTest::newRow("right-to-left override") << QStringLiteral("\u202e12,5");
    QTest::newRow("right-to-left embedding") << QStringLiteral("\u202bx");
    QTest::newRow("Hebrew word") << QStringLiteral("\u05e9\u05dc\u05d5\u05dd");
    QTest::newRow("Arabic letters and digits") << QStringLiteral("\u0627\u0661\u0662");
    QTest::newRow("right-to-left isolate left open") << QStringLiteral("\u2067\u05d0");
    QTest::newRow("stray isolate end, then an override") << QStringLiteral("\u2069\u202e12");
    QTest::newRow("many stray isolate ends") << QString(200, QChar(0x2069)) + QStringLiteral("\u202e5");
    QTest::newRow("deeper than the bidi stack") << QString(200, QChar(0x2067)) + QStringLiteral("\u05d0");
    QTest::newRow("paragraph separator, then an override") << QStringLiteral("x\u2029\u202e12");
    QTest::newRow("information separator, then an override") << QStringLiteral("x\u001c\u202e12");
    // Long enough for the box to shorten it: the cut must not free the tail.
    QTest::newRow("long, override in the tail") << QString(400, QLatin1Char('7')) + QStringLiteral("\u2067\u202e12");
    QTest::newRow("long, isolate cut open") << QStringLiteral("\u2067") + QString(400, QChar(0x5d0)) + QStringLiteral("\u2069\u2069\u202e1");
  }

  void operand_cannot_reorder_the_message() {
    QFETCH(QString, operand);
    const QString text = frame::shown_in_box(
        u_rechner::error_box_text(calc::invalid_float_error(operand.toStdString())));
    const QString suffix = QStringLiteral("' ist kein g\u00fcltiger Gleitkommawert.");
    QVERIFY(text.startsWith(QLatin1Char('\'')));
    QVERIFY(text.endsWith(suffix));
    QVERIFY2(!text.isRightToLeft(), "the message would be laid out right to left");
    const QList<qreal> x = caret_positions(text);
    const qsizetype suffix_at = text.size() - suffix.size();
    // Every character of the operand lies between the two quotes, and the
    // words after it run left to right.
    for (qsizetype i = 1; i < suffix_at; ++i) {
      QVERIFY2(x[i] >= x[0] && x[i] <= x[suffix_at],
               qPrintable(QStringLiteral("character %1 at %2, outside %3 to %4").arg(i).arg(x[i]).arg(x[0]).arg(x[suffix_at])));
    }
    for (qsizetype i = suffix_at; i < text.size(); ++i) {
      QVERIFY2(x[i] < x[i + 1], qPrintable(QStringLiteral("suffix turned at %1").arg(i - suffix_at)));
    }
  }

  // The real box, drawn off screen, lays its German sentence out left to
  // right whatever the quoted operand holds: its label's pixels are those of
  // the same text given an explicit left-to-right mark.
  void box_reads_left_to_right_data() {
    QTest::addColumn<QString>("operand");
    QTest::newRow("Hebrew first") << QStringLiteral("\u05d0\u05d1");
    QTest::newRow("digits, then Hebrew") << QStringLiteral("12 \u05d0");
    QTest::newRow("Arabic") << QStringLiteral("\u0639\u0631\u0628\u064a");
    QTest::newRow("override before Hebrew") << QStringLiteral("\u202e\u05d0\u05d1");
    QTest::newRow("isolate left open") << QStringLiteral("\u2067\u05d0\u05d1");
  }

  void box_reads_left_to_right() {
    QFETCH(QString, operand);
    const QString message = u_rechner::error_box_text(calc::invalid_float_error(operand.toStdString()));
    const auto label_pixels = [](QMessageBox& box) {
      box.show();
      if (!QTest::qWaitForWindowExposed(&box)) return QImage();
      auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      const QImage pixels = label != nullptr ? label->grab().toImage() : QImage();
      box.hide();
      return pixels;
    };
    const auto real = frame::make_error_box(QStringLiteral("p_rechner"), message);
    const QString plain = frame::shown_in_box(message);
    QMessageBox left_to_right(QMessageBox::Critical, QStringLiteral("p_rechner"), QChar(0x200E) + plain, QMessageBox::Ok);
    QMessageBox right_to_left(QMessageBox::Critical, QStringLiteral("p_rechner"), QChar(0x200F) + plain, QMessageBox::Ok);
    for (QMessageBox* box : {&left_to_right, &right_to_left}) box->setTextFormat(Qt::PlainText);
    const QImage seen = label_pixels(*real);
    const QImage wanted = label_pixels(left_to_right);
    const QImage turned = label_pixels(right_to_left);
    QVERIFY(!seen.isNull() && !wanted.isNull());
    // The picture tells the directions apart at all, or it proves nothing.
    QVERIFY2(wanted != turned, "the label's pixels do not show the paragraph's direction");
    QVERIFY2(seen == wanted, "the box lays its message out right to left");
  }

  void long_text_is_shortened_in_the_middle_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("short text stays") << conversion_message(QStringLiteral("abc")) << false;
    QTest::newRow("300 characters stay") << QString(300, QLatin1Char('7')) << false;
    QTest::newRow("301 characters are shortened") << QString(301, QLatin1Char('7')) << true;
    QTest::newRow("15 line breaks stay") << QString(15, QLatin1Char('\n')) << false;
    QTest::newRow("16 line breaks are shortened") << QString(16, QLatin1Char('\n')) << true;
    QTest::newRow("megabyte") << conversion_message(QString::fromLatin1(megabyte_of_digits())) << true;
    // A character outside the basic plane right at the cut: kept whole or dropped.
    QTest::newRow("surrogate pair at the cut")
        << QString(49, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(400, QLatin1Char('y')) << true;
  }

  void long_text_is_shortened_in_the_middle() {
    QFETCH(QString, text);
    QFETCH(bool, shortened);
    const QString shown = frame::shown_in_box(text);
    if (!shortened) {
      QCOMPARE(shown, text);
      return;
    }
    QVERIFY(shown.contains(QStringLiteral(" \u2026 ")));
    QVERIFY(shown.size() <= 103);
    QVERIFY(shown.count(QLatin1Char('\n')) <= 10);
    const qsizetype gap = shown.indexOf(QStringLiteral(" \u2026 "));
    QVERIFY(text.startsWith(shown.left(gap)));
    QVERIFY(text.endsWith(shown.mid(gap + 3)));
    for (qsizetype i = 0; i < shown.size(); ++i) {
      if (shown[i].isHighSurrogate()) QVERIFY(i + 1 < shown.size() && shown[i + 1].isLowSurrogate());
      if (shown[i].isLowSurrogate()) QVERIFY(i > 0 && shown[i - 1].isHighSurrogate());
    }
  }

  // A megabyte that is a number after all: a zero, the separator and a
  // million digits of which only the last is not zero. Its value is far
  // below the smallest double, so the sum is the other operand.
  void megabyte_number_is_computed() {
    TForm1& form = shown_form();
    QByteArray tiny = QByteArrayLiteral("0,") + QByteArray(kMegabyte - 3, '0') + QByteArrayLiteral("1");
    QCOMPARE(tiny.size(), kMegabyte);
    offer_on_clipboard(tiny);
    paste_into(form.EZ1);
    QCOMPARE(form.EZ1->text().size(), kMegabyte);
    form.EZ2->setText(QStringLiteral("2"));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form.BPlus, Qt::LeftButton);
    qInfo("a megabyte operand that is a number: command done after %lld ms",
          static_cast<long long>(clock.elapsed()));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(form.EErg->text(), QStringLiteral("2"));
    calculator_still_works();
  }
};

}  // namespace

RECHNER_GUI_TEST_MAIN(HostileInputTest)
#include "hostile_input_test.moc"
