/*
 * Lets a window speak a message through the accessibility interface without drawing anything.
 * announce() finds or creates one hidden child object per window, stores the message in it and
 * sends show and hide events for it. Qt asks the installed factory for that object's accessible
 * side, which reads message and state from the object at the time of the query. So the fields must
 * be set before the event that reports them goes out.
 */
#include "announcement.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace frame {
namespace {

// The notification object of one window, a child of it that lives as long
// as the window does. Between announcements it is hidden.
class Announcement : public QObject {
 public:
  static constexpr const char* kName = "frame_announcement";

  explicit Announcement(QWidget* window) : QObject(window) { setObjectName(QLatin1String(kName)); }

  QString message;
  // Stays true after announce() returns; the next announcement in the same window clears it
  // briefly.
  bool showing = false;
};

class AccessibleAnnouncement : public QAccessibleObject {
 public:
  explicit AccessibleAnnouncement(Announcement* announcement) : QAccessibleObject(announcement) {}

  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(announcement()->parent());
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? announcement()->message : QString();
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !announcement()->showing;
    return state;
  }

 private:
  Announcement* announcement() const { return static_cast<Announcement*>(object()); }
};

void send(Announcement* announcement, QAccessible::Event type) {
  QAccessibleEvent event(QAccessible::queryAccessibleInterface(announcement), type);
  QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* announcement_accessible(const QString& /*class_name*/, QObject* object) {
  // The factory is asked about other objects too; null leaves those to Qt's remaining factories.
  auto* announcement = dynamic_cast<Announcement*>(object);
  return announcement != nullptr ? new AccessibleAnnouncement(announcement) : nullptr;
}

}  // namespace

void announce(QWidget* widget, const QString& message) {
  if (widget == nullptr) return;
  // A static initializer runs once, so repeated announcements don't install the factory again.
  static const bool factory_installed = (QAccessible::installFactory(&announcement_accessible), true);
  (void)factory_installed;
  QWidget* window = widget->window();
  // Announcement has no Q_OBJECT, so findChild can't select it by type; the name finds it and the
  // cast confirms it.
  auto* announcement = dynamic_cast<Announcement*>(
      window->findChild<QObject*>(QLatin1String(Announcement::kName), Qt::FindDirectChildrenOnly));
  if (announcement == nullptr) announcement = new Announcement(window);
  // A notification is spoken when it shows; one that shows already is
  // hidden first, so that every message shows anew.
  if (announcement->showing) {
    announcement->showing = false;
    send(announcement, QAccessible::ObjectHide);
  }
  announcement->message = message;
  announcement->showing = true;
  send(announcement, QAccessible::ObjectShow);
}

}  // namespace frame
