#include "frame/process/first_frame.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QWidget>

#include <limits>
#include <utility>

#include "frame/process/heap.h"
#include "frame/process/stalled_start.h"

namespace frame {
namespace {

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

constexpr int kFirstFrameIconSide = 48;

}  // namespace

QIcon first_frame_icon() { return carried_icon(kFirstFrameIconSide); }

AfterFirstFrame::AfterFirstFrame(QWidget* window, QString icon_name)
    : QObject(qApp), window_(window), icon_name_(std::move(icon_name)) {
  qApp->installEventFilter(this);
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == window_) {
    // The main window is drawing its first frame: what can wait comes after it.
    qApp->removeEventFilter(this);
    start_over();
    QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void AfterFirstFrame::run() {
  // Looking the program's name up in the desktop's icon theme parses every
  // directory entry of the theme's index: more work than the rest of the
  // window's start together, so it waits until the window has drawn itself.
  // The carried images are those the package installs into the theme, so
  // usually nothing changes.
  const QIcon themed = QIcon::fromTheme(icon_name_);
  QApplication::setWindowIcon(themed.isNull() ? carried_icon(std::numeric_limits<int>::max()) : themed);
  // Building the window and parsing the theme's index leave most of a
  // megabyte of freed heap behind, which glibc would keep.
  trim_heap();
  deleteLater();
}

}  // namespace frame
