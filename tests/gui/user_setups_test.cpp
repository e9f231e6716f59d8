// The controls as users set up their desktops: dark and high-contrast
// colours, keyboard layouts whose keypad has the wrong decimal key, a small
// screen. The pixels under the real themes are checked in an X session
// (tests/e2e/user_setups.py); here the rules behind them.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

#include <memory>

#include "frame/widgets/contrast.h"
#include "frame/widgets/controls.h"
#include "frame/widgets/form.h"
#include "tests/gui/gui_test_support.h"

namespace {

QPalette light_palette() {
  // Fusion's own colours, under which the window was laid out.
  QPalette colours(QColor(0xef, 0xef, 0xef));
  colours.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
  colours.setColor(QPalette::WindowText, Qt::black);
  colours.setColor(QPalette::Light, Qt::white);
  colours.setColor(QPalette::Midlight, QColor(0xca, 0xca, 0xca));
  colours.setColor(QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
  colours.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
  return colours;
}

QPalette dark_palette() {
  // GNOME's dark Adwaita as Qt's GTK platform theme passes it on.
  QPalette colours(QColor(0x32, 0x32, 0x32));
  colours.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
  colours.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
  colours.setColor(QPalette::Light, QColor(0x4b, 0x4b, 0x4b));
  colours.setColor(QPalette::Midlight, QColor(0x2a, 0x2a, 0x2a));
  colours.setColor(QPalette::Dark, QColor(0x21, 0x21, 0x21));
  colours.setColor(QPalette::Shadow, QColor(0x19, 0x19, 0x19));
  return colours;
}

class UserSetupsTest : public QObject {
  Q_OBJECT

 private slots:
  void contrast_ratio_data() {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("the same colour") << QColor(0x32, 0x32, 0x32) << QColor(0x32, 0x32, 0x32) << 1.0;
    // The lightest grey that still reads on white.
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    // The title on GNOME's dark window, as it was: unreadable.
    QTest::newRow("black on #323232") << QColor(Qt::black) << QColor(0x32, 0x32, 0x32) << 1.64;
    // Green weighs most in luminance, blue least.
    QTest::newRow("pure green on black") << QColor(Qt::green) << QColor(Qt::black) << 15.3;
    QTest::newRow("pure blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
  }
  void contrast_ratio() {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(frame::contrast_ratio(a, b) - ratio) < 0.01, qPrintable(QString::number(frame::contrast_ratio(a, b))));
  }

  // A title that prefers black keeps it where it reads and otherwise takes
  // the theme's window text colour, also when the theme changes under it.
  void title_black_only_where_it_reads() {
    QWidget window;
    window.setPalette(light_palette());
    frame::TLabel title(&window);
    title.set_caption(QStringLiteral("Taschenrechner"));
    title.set_prefers_black(true);
    frame::TLabel plain(&window);
    QCOMPARE(title.palette().color(QPalette::WindowText), QColor(Qt::black));

    window.setPalette(dark_palette());
    QCOMPARE(title.palette().color(QPalette::Active, QPalette::WindowText), QColor(0xf0, 0xf0, 0xf0));
    QCOMPARE(title.palette().color(QPalette::Inactive, QPalette::WindowText), QColor(0xf0, 0xf0, 0xf0));
    QCOMPARE(title.palette().color(QPalette::Window), QColor(0x32, 0x32, 0x32));

    // Back to a light theme whose own text colour is not black: black again.
    QPalette blue_text = light_palette();
    blue_text.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x80));
    window.setPalette(blue_text);
    QCOMPARE(title.palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(plain.palette().color(QPalette::WindowText), QColor(0x20, 0x20, 0x80));
  }

  void bevel_shows_data() {
    QTest::addColumn<QPalette>("colours");
    QTest::addColumn<bool>("shows");
    QTest::newRow("Fusion's light colours") << light_palette() << true;
    QTest::newRow("GNOME's dark colours") << dark_palette() << true;

    // High contrast on white: nothing lighter than the window.
    QPalette white_window = light_palette();
    white_window.setColor(QPalette::Window, QColor(0xfd, 0xfd, 0xfc));
    QTest::newRow("a window as light as the light shade") << white_window << false;

    // qt6ct's "darker": a near-white "shadow" on a near-black window.
    QPalette white_shadow = dark_palette();
    white_shadow.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
    white_shadow.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    white_shadow.setColor(QPalette::Shadow, QColor(0xe7, 0xe4, 0xe0));
    QTest::newRow("a shadow lighter than the window") << white_shadow << false;

    // Adwaita's shadow is black at one tenth, which on a dark window is
    // hardly darker than the window itself.
    QPalette faint_shadow = dark_palette();
    faint_shadow.setColor(QPalette::Shadow, QColor(0, 0, 0, 25));
    QTest::newRow("a translucent shadow, judged on the window") << frame::bevel_shades(faint_shadow) << false;
    QPalette solid_shadow = light_palette();
    solid_shadow.setColor(QPalette::Shadow, QColor(0, 0, 0, 255));
    QTest::newRow("an opaque black shadow") << frame::bevel_shades(solid_shadow) << true;
  }
  void bevel_shows() {
    QFETCH(QPalette, colours);
    QFETCH(bool, shows);
    QCOMPARE(frame::bevel_shows(colours), shows);
  }

  void translucent_shades_are_made_opaque_on_the_window() {
    QPalette colours = dark_palette();
    colours.setColor(QPalette::Shadow, QColor(0, 0, 0, 51));  // a fifth of black
    const QColor shadow = frame::bevel_shades(colours).color(QPalette::Shadow);
    QCOMPARE(shadow.alpha(), 255);
    QCOMPARE(shadow, QColor(0x28, 0x28, 0x28));  // 0x32 * 4/5
    QCOMPARE(frame::bevel_shades(light_palette()).color(QPalette::Dark), QColor(0x9f, 0x9f, 0x9f));
  }

  // The focused field shows the style's focus indication where the style
  // draws one (Fusion frames the field in the highlight colour); where it
  // draws none (Qt's classic Windows style), the bevel stays.
  void focus_shows_as_the_style_marks_it_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("border_changes_with_focus");
    QTest::newRow("Fusion") << QStringLiteral("Fusion") << true;
    QTest::newRow("Windows") << QStringLiteral("Windows") << false;
  }
  void focus_shows_as_the_style_marks_it() {
    QFETCH(QString, style);
    QFETCH(bool, border_changes_with_focus);
    const std::unique_ptr<QStyle> chosen(QStyleFactory::create(style));
    QVERIFY(chosen);
    QWidget window;
    window.setStyle(chosen.get());
    window.setPalette(light_palette());
    window.resize(200, 80);
    frame::TEdit field(&window);
    frame::TEdit other(&window);
    field.setStyle(chosen.get());
    other.setStyle(chosen.get());
    field.setGeometry(10, 10, 89, 21);
    other.setGeometry(10, 40, 89, 21);
    rechner_test::shown_and_active(window);

    other.setFocus();
    QTRY_VERIFY(other.hasFocus());
    const QImage plain = field.grab().toImage();
    field.setFocus();
    QTRY_VERIFY(field.hasFocus());
    const QImage focused = field.grab().toImage();

    bool ring_differs = false;
    for (int y = 0; y < plain.height(); ++y) {
      for (int x = 0; x < plain.width(); ++x) {
        const bool on_border = x < 2 || y < 2 || x >= plain.width() - 2 || y >= plain.height() - 2;
        if (on_border && plain.pixel(x, y) != focused.pixel(x, y)) ring_differs = true;
      }
    }
    QCOMPARE(ring_differs, border_changes_with_focus);
    // Without the focus the bevel is drawn in either style: dark outside at
    // the top, light outside at the bottom.
    QCOMPARE(QColor(plain.pixel(40, 0)), QColor(0x9f, 0x9f, 0x9f));
    QCOMPARE(QColor(plain.pixel(40, 1)), QColor(0x76, 0x76, 0x76));
    QCOMPARE(QColor(plain.pixel(40, 20)), QColor(Qt::white));
    QCOMPARE(QColor(plain.pixel(40, 19)), QColor(0xca, 0xca, 0xca));
  }

  // The keypad's decimal key types the separator the field is given, as
  // layouts send it: KP_Decimal (a full stop) or KP_Separator (a comma).
  // The main keyboard's keys, and fields given no separator, type what the
  // layout says.
  void keypad_decimal_key_types_the_separator_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("US keypad in a comma locale") << QChar(u',') << int(Qt::Key_Period) << keypad << "." << "12,5";
    QTest::newRow("German keypad in a comma locale") << QChar(u',') << int(Qt::Key_Comma) << keypad << "," << "12,5";
    QTest::newRow("German keypad in a point locale") << QChar(u'.') << int(Qt::Key_Comma) << keypad << "," << "12.5";
    QTest::newRow("US keypad in a point locale") << QChar(u'.') << int(Qt::Key_Period) << keypad << "." << "12.5";
    QTest::newRow("main keyboard's full stop") << QChar(u',') << int(Qt::Key_Period) << 0 << "." << "12.5";
    QTest::newRow("main keyboard's comma") << QChar(u'.') << int(Qt::Key_Comma) << 0 << "," << "12,5";
    QTest::newRow("another keypad key") << QChar(u',') << int(Qt::Key_Plus) << keypad << "+" << "12+5";
  }
  void keypad_decimal_key_types_the_separator() {
    QFETCH(QChar, separator);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QWidget window;
    frame::TEdit field(&window);
    field.set_keypad_separator([separator] { return separator; });
    rechner_test::shown_and_active(window);
    field.setFocus();
    QTRY_VERIFY(field.hasFocus());
    QTest::keyClicks(&field, QStringLiteral("12"));
    QTest::sendKeyEvent(QTest::KeyAction::Click, &field, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(&field, QStringLiteral("5"));
    QCOMPARE(field.text(), typed);
  }

  // The separator is asked for at each key, so a changed locale applies to
  // the next key; the result field and a field without a separator keep
  // the layout's character.
  void keypad_separator_follows_its_source() {
    QWidget window;
    frame::TEdit operand(&window);
    frame::TEdit plain(&window);
    QChar separator = u',';
    operand.set_keypad_separator([&separator] { return separator; });
    rechner_test::shown_and_active(window);
    const auto keypad_point = [](QWidget* field) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."));
      QApplication::sendEvent(field, &press);
    };
    keypad_point(&operand);
    separator = u'.';
    keypad_point(&operand);
    QCOMPARE(operand.text(), QStringLiteral(",."));
    keypad_point(&plain);
    QCOMPARE(plain.text(), QStringLiteral("."));
    // With Ctrl the key is a shortcut, not typing.
    QKeyEvent ctrl_press(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier | Qt::ControlModifier,
                         QStringLiteral("."));
    QVERIFY(!frame::is_keypad_decimal(ctrl_press));
  }

  void fit_into_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("place");
    const QRect stored(467, 133, 435, 300);
    QTest::newRow("fits: stays") << stored << QRect(0, 0, 1280, 1024) << QPoint(467, 133);
    QTest::newRow("fits exactly") << stored << QRect(0, 0, 902, 433) << QPoint(467, 133);
    QTest::newRow("800x600: moved left") << stored << QRect(0, 0, 800, 600) << QPoint(365, 133);
    QTest::newRow("a panel at the right") << stored << QRect(0, 0, 700, 600) << QPoint(265, 133);
    QTest::newRow("a panel at the top") << stored << QRect(0, 200, 1280, 824) << QPoint(467, 200);
    QTest::newRow("too short: moved up") << stored << QRect(0, 0, 1024, 400) << QPoint(467, 100);
    QTest::newRow("second screen to the right") << QRect(1500, 133, 435, 300) << QRect(1280, 0, 800, 600)
                                                << QPoint(1500, 133);
    QTest::newRow("left of the screen: moved right") << QRect(-50, -20, 435, 300) << QRect(0, 0, 800, 600)
                                                     << QPoint(0, 0);
    // Never resized, so the top-left corner stays on a screen too small.
    QTest::newRow("larger than the screen") << stored << QRect(0, 0, 320, 240) << QPoint(0, 0);
  }
  void fit_into() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, place);
    QCOMPARE(frame::fit_into(frame, available), place);
  }
};

}  // namespace

RECHNER_GUI_TEST_MAIN(UserSetupsTest)
#include "user_setups_test.moc"
