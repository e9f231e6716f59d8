// Twelve plain widgets in a window of the calculator's size: what any Qt 6
// Widgets program of this shape costs to start.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Baseline"));
  new QLabel(QStringLiteral("Baseline"), &window);
  for (int i = 0; i < 2; ++i) new QLabel(QStringLiteral(" "), &window);
  for (int i = 0; i < 3; ++i) new QLineEdit(&window);
  for (int i = 0; i < 6; ++i) new QPushButton(QStringLiteral("+"), &window);
  int offset = 0;
  for (QWidget* child : window.findChildren<QWidget*>()) {
    offset += 20;
    child->move(offset, offset);
  }
  window.setGeometry(467, 133, 435, 300);
  window.show();
  return app.exec();
}
