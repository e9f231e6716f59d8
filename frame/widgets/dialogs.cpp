#include "frame/widgets/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QHash>
#include <QIcon>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

#include "frame/widgets/widget_texts.h"

namespace frame {
namespace {

// Ctrl+C in a box copies its caption and text, so that a user can pass a
// message on. Taken from the key presses that reach the box (its button
// passes Ctrl+C on), not from a window shortcut: an owned box counts as
// active together with its owner, and Qt would match a window shortcut
// against the owner (seen with Qt 6.4).
class CopyOnCtrlC : public QObject {
 public:
  CopyOnCtrlC(QDialog& box, QString caption, QString text)
      : QObject(&box), caption_(std::move(caption)), text_(std::move(text)) {
    box.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      QGuiApplication::clipboard()->setText(caption_ + QStringLiteral("\n\n") + text_ + QStringLiteral("\n"));
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QString caption_;
  QString text_;
};

void copy_on_ctrl_c(QDialog& box, const QString& caption, const QString& text) {
  new CopyOnCtrlC(box, caption, text);
}

// A box has a title bar and a close box but no minimise button: while it
// holds the program's windows, a box minimised on its own would leave
// nothing to use and nothing visible to close. (Window managers that keep
// the button for every dialog, as openbox does, minimise an owned box
// together with its owner; see run_modal.)
constexpr Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Runs `box` modally, owned by the window that was active: the window system
// keeps it above that window, minimises and restores the two together, and
// gives it no taskbar entry of its own. Afterwards that window is active
// again, as it is when a box with an owner window closes.
void run_modal(QDialog& box) {
  const QPointer<QWidget> previous = QApplication::activeWindow();
  if (previous != nullptr && previous->windowHandle() != nullptr) {
    box.winId();  // the box's own window, to be owned
    box.windowHandle()->setTransientParent(previous->windowHandle());
  }
  box.exec();
  const QWidget* active = QApplication::activeWindow();
  if (previous != nullptr && previous->isVisible() && (active == nullptr || active == &box)) {
    previous->activateWindow();
  }
}

// The application's style, but each standard icon made once. A box asks the
// style for its icons every time it is built, and Qt's styles make a new
// icon for each request; each new icon leaves its pixmaps in Qt's pixmap
// cache and some hundred bytes more inside Qt for good (seen with Qt 6.4:
// about 2.5 KB per error box, growing without bound). The same icon object
// every time leaves nothing new behind.
class StandardIconsKept : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    // Icons drawn for a particular widget or option may depend on it; those
    // are rare and are made afresh.
    if (option != nullptr) return QProxyStyle::standardIcon(which, option, widget);
    auto kept = icons_.constFind(which);
    if (kept == icons_.constEnd()) kept = icons_.insert(which, QProxyStyle::standardIcon(which, option, widget));
    return *kept;
  }

 private:
  mutable QHash<int, QIcon> icons_;
};

}  // namespace

void keep_standard_icons() {
  // The same style by name, so that a style chosen with -style or
  // QT_STYLE_OVERRIDE stays the one in use.
  QApplication::setStyle(new StandardIconsKept(QApplication::style()->name()));
}

namespace {

constexpr char16_t kFirstStrongIsolate = u'\u2068';
constexpr char16_t kPopIsolate = u'\u2069';

bool opens_isolate(QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2068; }

// The characters that end a bidirectional paragraph, and with it every
// isolate open in it.
bool ends_paragraph(QChar c) {
  switch (c.unicode()) {
    case 0x000A: case 0x000D: case 0x001C: case 0x001D: case 0x001E: case 0x0085: case 0x2029: return true;
    default: return false;
  }
}

// Within one paragraph: how many isolate marks close nothing, and how many
// isolates stay open at its end.
struct IsolateBalance {
  qsizetype unmatched_pops = 0;
  qsizetype open = 0;
};

IsolateBalance balance_of(QStringView paragraph) {
  IsolateBalance b;
  for (const QChar c : paragraph) {
    if (opens_isolate(c)) {
      ++b.open;
    } else if (c == kPopIsolate) {
      if (b.open > 0) {
        --b.open;
      } else {
        ++b.unmatched_pops;
      }
    }
  }
  return b;
}

QString isolated_paragraph(QStringView paragraph) {
  const IsolateBalance b = balance_of(paragraph);
  QString out;
  out.reserve(paragraph.size() + b.unmatched_pops + b.open + 2);
  out.append(QString(b.unmatched_pops + 1, QChar(kFirstStrongIsolate)));
  out.append(paragraph);
  out.append(QString(b.open + 1, QChar(kPopIsolate)));
  return out;
}

constexpr qsizetype kShownChars = 300;
constexpr qsizetype kShownLines = 16;
constexpr qsizetype kEdgeChars = 50;
constexpr qsizetype kEdgeLines = 6;

}  // namespace

QString isolated(const QString& text) {
  QString out;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !ends_paragraph(text[i])) continue;
    out.append(isolated_paragraph(QStringView(text).mid(start, i - start)));
    if (i < text.size()) out.append(text[i]);
    start = i + 1;
  }
  return out;
}

QString shown_in_box(const QString& text) {
  if (text.size() <= kShownChars && text.count(QLatin1Char('\n')) < kShownLines) return text;
  // The first kEdgeChars characters, up to the kEdgeLines-th line break.
  QString head = text.left(kEdgeChars);
  qsizetype cut = -1;
  for (qsizetype n = 0; n < kEdgeLines && cut < head.size(); ++n) {
    cut = head.indexOf(QLatin1Char('\n'), cut + 1);
    if (cut < 0) break;
  }
  if (cut >= 0) head.truncate(cut);
  // The last kEdgeChars characters, from after the kEdgeLines-th line break
  // counted from the end.
  QString tail = text.right(kEdgeChars);
  cut = tail.size();
  for (qsizetype n = 0; n < kEdgeLines && cut > 0; ++n) {
    cut = tail.lastIndexOf(QLatin1Char('\n'), cut - 1);
    if (cut < 0) break;
    if (n == kEdgeLines - 1) tail.remove(0, cut + 1);
  }
  // Never half a character: a surrogate pair stays whole or goes.
  if (!head.isEmpty() && head.back().isHighSurrogate()) head.chop(1);
  if (!tail.isEmpty() && tail.front().isLowSurrogate()) tail.remove(0, 1);
  // The isolates the cut leaves open in the head's last paragraph are closed
  // before the gap; those whose start it dropped from the tail's first
  // paragraph open again after it.
  qsizetype last_break = head.size();
  while (last_break > 0 && !ends_paragraph(head[last_break - 1])) --last_break;
  const IsolateBalance head_end = balance_of(QStringView(head).mid(last_break));
  qsizetype first_break = 0;
  while (first_break < tail.size() && !ends_paragraph(tail[first_break])) ++first_break;
  const IsolateBalance tail_start = balance_of(QStringView(tail).left(first_break));
  return head + QString(head_end.open, QChar(kPopIsolate)) + QStringLiteral(" \u2026 ") +
         QString(tail_start.unmatched_pops, QChar(kFirstStrongIsolate)) + tail;
}

QString reading_left_to_right(const QString& text) {
  QString out;
  out.reserve(text.size() + 1);
  bool paragraph_start = true;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (paragraph_start) {
      // The paragraph's first strong character, isolates or not.
      for (qsizetype j = i; j < text.size() && !ends_paragraph(text[j]); ++j) {
        char32_t code = text[j].unicode();
        if (text[j].isHighSurrogate() && j + 1 < text.size() && text[j + 1].isLowSurrogate()) {
          code = QChar::surrogateToUcs4(text[j], text[j + 1]);
          ++j;
        }
        const QChar::Direction d = QChar::direction(code);
        if (d == QChar::DirL) break;
        if (d == QChar::DirR || d == QChar::DirAL) {
          out.append(QChar(0x200E));
          break;
        }
      }
      paragraph_start = false;
    }
    out.append(c);
    if (ends_paragraph(c)) paragraph_start = true;
  }
  return out;
}

QString box_text(const QString& text) { return reading_left_to_right(shown_in_box(text)); }

// Builds the box for the error displays. Ctrl+C copies its caption and whole
// text, so that a user can pass an error on as text.
std::unique_ptr<QMessageBox> make_error_box(const QString& caption, const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, caption, box_text(text), QMessageBox::Ok);
  // A failure quotes what the user typed; it must never be read as markup.
  box->setTextFormat(Qt::PlainText);
  // A screen reader reads an alert's message from its description or its
  // labels. Orca 48 and later read the description and then no label (and
  // Orca 51 passes over the box's label anyway, since its selectable text
  // can take the focus); Orca 43 reads the label and the description both.
  // They come with Qt 6.8 and later and with Qt 6.4 (Debian 13 and testing,
  // Debian 12), so the message is spoken once by each.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  box->setAccessibleDescription(box->text());
#endif
  box->setWindowFlags(kBoxFlags);
  box->setWindowModality(Qt::ApplicationModal);
  copy_on_ctrl_c(*box, caption, text);
  return box;
}

TMessageForm::TMessageForm(const QString& caption, const QString& text, const QString& button_caption)
    : QDialog(nullptr) {
  setWindowTitle(caption);
  setWindowFlags(kBoxFlags);
  setWindowModality(Qt::ApplicationModal);
  copy_on_ctrl_c(*this, caption, text);

  const QWidget* active = QApplication::activeWindow();
  QScreen* screen = active != nullptr ? active->screen() : QGuiApplication::primaryScreen();
  if (active != nullptr) {
    const QRect inner = active->geometry();
    const QRect outer = active->frameGeometry();
    expected_frame_ = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                               outer.right() - inner.right(), outer.bottom() - inner.bottom());
  }
  const QRect screen_rect = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);

  // Wrapped at words within half the screen's width, and no wider than needed.
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::PlainText);
  text_->setText(text);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const QRect wrapped = QFontMetrics(text_->font())
                            .boundingRect(QRect(0, 0, screen_rect.width() / 2, 1 << 20),
                                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  text_->setFixedSize(wrapped.width() + 1, wrapped.height());

  ok_ = new QPushButton(button_caption, this);
  ok_->setObjectName(QStringLiteral("OK"));
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);  // Esc and the close box reject

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(text_);
  layout->addSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
  layout->addLayout(buttons);
  adjustSize();

  screen_rect_ = screen_rect;
  centre();
}

bool TMessageForm::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
      // Once more when the window manager has framed the box, should its
      // frame differ from the one expected.
      if (!centred_in_frame_ && isVisible() && frameGeometry() != geometry()) {
        centred_in_frame_ = true;
        centre();
      }
      break;
    default:
      break;
  }
  return handled;
}

void TMessageForm::centre() {
  // The outer frame centred on the screen, never beyond its top left
  // corner. Until the box is framed its frame geometry is its inner one.
  const QRect framed = frameGeometry();
  const QRect outer = framed != geometry() ? framed : framed.marginsAdded(expected_frame_);
  // Centred in halves of a pixel: QRect::center() rounds down twice.
  const int left = screen_rect_.left() + (screen_rect_.width() - outer.width()) / 2;
  const int top = screen_rect_.top() + (screen_rect_.height() - outer.height()) / 2;
  // move() places the outer frame's top left corner.
  move(std::max(left, screen_rect_.left()), std::max(top, screen_rect_.top()));
}

void show_message_form(const QString& caption, const QString& text, const QString& button_caption) {
  TMessageForm form(caption, text, button_caption);
  run_modal(form);
}

void show_error_box(const QString& caption, const QString& text) {
  const auto box = make_error_box(caption, text);
  run_modal(*box);
}

QString last_resort_message(const QString& class_name, const QString& module, std::uintptr_t offset,
                            const QString& message) {
  return QString::fromUtf8(kLastResortMessage)
      .arg(class_name, module,
           QStringLiteral("%1").arg(static_cast<qulonglong>(offset), 8, 16, QLatin1Char('0')).toUpper(), message);
}

void show_last_resort_box(const QString& class_name, const QString& message, const QString& module,
                          std::uintptr_t offset) {
  const auto box = make_error_box(QString::fromUtf8(kLastResortCaption),
                                  last_resort_message(class_name, module, offset, message));
  run_modal(*box);
}

}  // namespace frame
