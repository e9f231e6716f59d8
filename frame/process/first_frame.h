// The program's icon and the work that waits for the main window's first
// frame: the window shows as early as it can.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QWidget;

namespace frame {

// The icon the program carries for its first frame: title bars and taskbars
// draw icons of up to 48 pixels; larger ones (for task switchers) follow
// once the window has drawn itself. Every size goes to the X server with the
// window, before it is mapped.
QIcon first_frame_icon();

// Watches every widget event for the first paint of `window`; once that
// frame is drawn, sets the application's icon from the desktop's icon theme
// (the one named `icon_name`, else every size the program carries) and gives
// the heap's freed pages back. Then it is done and deletes itself.
class AfterFirstFrame : public QObject {
 public:
  AfterFirstFrame(QWidget* window, QString icon_name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run();

  QWidget* window_;
  QString icon_name_;
};

}  // namespace frame
