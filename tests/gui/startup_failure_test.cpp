// A failure while the main window is built: no loop runs yet, so nothing
// but the last-resort box can report it, and the program ends with 1.
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include "calc/errors.h"
#include "frame/process/application.h"
#include "tests/gui/gui_test_support.h"

using rechner_test::when_modal;

namespace {

class FailingForm : public QWidget {
 public:
  FailingForm() { throw calc::invalid_float_error("x"); }
};

class StartupFailureTest : public QObject {
  Q_OBJECT

 private slots:
  void failure_while_creating_the_main_window() {
    frame::TApplication* app = frame::TApplication::instance();
    bool seen = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    when_modal([&](QWidget* widget) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr) return widget->close(), void();
      seen = true;
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(app->create_form<FailingForm>(), nullptr);
    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("Anwendungsfehler"));
    QCOMPARE(icon, QMessageBox::Critical);
    const QRegularExpression expected(QStringLiteral(
        "^Exception EConvertError in Modul startup_failure_test bei [0-9A-F]{8}\\.\n"
        "'x' ist kein g\u00fcltiger Gleitkommawert\\.$"));
    QVERIFY2(expected.match(text).hasMatch(), qPrintable(text));

    // Start-up stops there: nothing more is built and the loop never runs.
    QCOMPARE(app->create_form<QWidget>(), nullptr);
    QCOMPARE(app->main_form(), nullptr);
    QCOMPARE(app->run(), 1);
  }
};

}  // namespace

RECHNER_GUI_TEST_MAIN(StartupFailureTest)
#include "startup_failure_test.moc"
