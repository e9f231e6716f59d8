#include "frame/widgets/announcement.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

#include <cstddef>
#include <vector>

namespace frame {
namespace {

// One notification of a window, a child of it that lives as long as the
// window does. It is hidden until its first message. Its message is the text
// of a label inside it, which is how screen readers expect a notification:
// Orca speaks "Benachrichtigung" and the label, shows the label in braille
// and keeps it in its list of notifications.
class Announcement : public QObject {
 public:
  explicit Announcement(QWidget* window) : QObject(window), text(new QObject(this)) {}

  QObject* const text;  // the label's object
  QString message;
  bool showing = false;
};

// A window's notifications, taken in turn. A screen reader that is behind
// reads a notification when it gets to its event, by asking for its label
// then, and skips an event about an object when a later one of the same kind
// about the same object waits in its queue (Orca does). With one
// notification for every message, each is still there with its own text
// when its turn comes, for as many messages as there are notifications.
class Announcements : public QObject {
 public:
  static constexpr const char* kName = "frame_announcements";
  // Messages come no faster than a person presses keys, and a screen
  // reader more than a few of them behind has worse troubles.
  static constexpr std::size_t kCount = 8;

  explicit Announcements(QWidget* window) : QObject(window), window_(window) { setObjectName(QLatin1String(kName)); }

  Announcement* next() {
    if (used_.size() < kCount) return used_.emplace_back(new Announcement(window_));
    turn_ = (turn_ + 1) % kCount;
    return used_[turn_];
  }

 private:
  QWidget* const window_;
  std::vector<Announcement*> used_;
  std::size_t turn_ = kCount - 1;
};

Announcement* announcement_of(QObject* object) {
  return object != nullptr ? dynamic_cast<Announcement*>(object) : nullptr;
}

QAccessible::State shown_or_hidden(const Announcement* announcement) {
  QAccessible::State state;
  state.invisible = !announcement->showing;
  return state;
}

class AccessibleAnnouncement : public QAccessibleObject {
 public:
  explicit AccessibleAnnouncement(Announcement* announcement) : QAccessibleObject(announcement) {}

  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(announcement()->parent());
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(announcement()->text) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() == announcement()->text ? 0 : -1;
  }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QString text(QAccessible::Text /*t*/) const override { return {}; }
  QAccessible::State state() const override { return shown_or_hidden(announcement()); }

 private:
  Announcement* announcement() const { return static_cast<Announcement*>(object()); }
};

class AccessibleAnnouncementText : public QAccessibleObject {
 public:
  explicit AccessibleAnnouncementText(QObject* text) : QAccessibleObject(text) {}

  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(object()->parent()); }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? announcement()->message : QString();
  }
  QAccessible::State state() const override { return shown_or_hidden(announcement()); }

 private:
  Announcement* announcement() const { return static_cast<Announcement*>(object()->parent()); }
};

void send(QObject* object, QAccessible::Event type) {
  QAccessibleEvent event(QAccessible::queryAccessibleInterface(object), type);
  QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* announcement_accessible(const QString& /*class_name*/, QObject* object) {
  if (Announcement* announcement = announcement_of(object)) return new AccessibleAnnouncement(announcement);
  if (Announcement* announcement = announcement_of(object->parent()); announcement && announcement->text == object) {
    return new AccessibleAnnouncementText(object);
  }
  return nullptr;
}

}  // namespace

void announce(QWidget* widget, const QString& message) {
  if (widget == nullptr) return;
  static const bool factory_installed = (QAccessible::installFactory(&announcement_accessible), true);
  (void)factory_installed;
  QWidget* window = widget->window();
  auto* announcements = dynamic_cast<Announcements*>(
      window->findChild<QObject*>(QLatin1String(Announcements::kName), Qt::FindDirectChildrenOnly));
  if (announcements == nullptr) announcements = new Announcements(window);
  Announcement* announcement = announcements->next();
  // A notification is spoken when it is reported shown. Once shown it stays
  // so, and each message reports it shown again: hiding it first would
  // double the events for every message, and a screen reader that falls
  // behind drops such events about objects away from the focus, the
  // message with them.
  // Screen readers keep the names they have read. A label whose text
  // changes unannounced is read with its old text: the next notification
  // would repeat the previous message.
  if (announcement->message != message) {
    announcement->message = message;
    send(announcement->text, QAccessible::NameChanged);
  }
  announcement->showing = true;
  send(announcement, QAccessible::ObjectShow);
}

}  // namespace frame
