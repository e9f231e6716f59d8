#include "controls.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>
#include <QStyleHints>

#include <limits>

#include "accessible_edit.h"

namespace frame {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(false);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  fit_to_caption();
}

void TLabel::set_caption(const QString& caption) {
  setText(caption);
  fit_to_caption();
}

void TLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) fit_to_caption();
}

void TLabel::fit_to_caption() {
  const QFontMetrics metrics(font());
  const QString measured = text().isEmpty() ? QStringLiteral(" ") : text();
  resize(metrics.horizontalAdvance(measured), metrics.height());
}

QString first_line(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    switch (text[i].unicode()) {
      case u'\n':
      case u'\v':
      case u'\f':
      case u'\r':
      case 0x0085:  // next line
      case 0x2028:  // line separator
      case 0x2029:  // paragraph separator
        return text.left(i);
      default:
        break;
    }
  }
  return text;
}

namespace {

// The caret's blink rate is one setting for the whole application, and only
// the field with the focus blinks. So the field that holds a long text while
// it has the focus sets the rate to "steady" and gives the user's rate back
// when it loses the focus or the long text.
const TEdit* g_steady_caret_owner = nullptr;
int g_users_flash_time = 0;

void hold_caret_steady(const TEdit* owner) {
  if (g_steady_caret_owner == owner) return;
  QStyleHints* hints = QGuiApplication::styleHints();
  if (g_steady_caret_owner == nullptr) g_users_flash_time = hints->cursorFlashTime();
  g_steady_caret_owner = owner;
  // A flash time of 0 stops the blink timer and shows the caret.
  hints->setCursorFlashTime(0);
}

void release_caret(const TEdit* owner) {
  if (g_steady_caret_owner != owner) return;
  g_steady_caret_owner = nullptr;
  QGuiApplication::styleHints()->setCursorFlashTime(g_users_flash_time);
}

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  install_edit_accessibility();
  setMaxLength(std::numeric_limits<int>::max());
  setFrame(true);
  connect(this, &QLineEdit::textChanged, this, [this] { update_caret(hasFocus()); });
  hide_inactive_selection();
}

void TEdit::hide_inactive_selection() {
  // A field loses its selection when the focus moves on within the window,
  // but keeps it when the window as a whole is no longer active. Then it has
  // no focus, and the window's widgets paint with the inactive colours.
  QPalette colours = palette();
  const QColor base = colours.color(QPalette::Inactive, QPalette::Base);
  const QColor text = colours.color(QPalette::Inactive, QPalette::Text);
  if (colours.color(QPalette::Inactive, QPalette::Highlight) == base &&
      colours.color(QPalette::Inactive, QPalette::HighlightedText) == text) {
    return;
  }
  colours.setColor(QPalette::Inactive, QPalette::Highlight, base);
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
  setPalette(colours);
}

void TEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  // Again whenever the colours come anew from the application or the style.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) hide_inactive_selection();
}

void TEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  // Over the style's frame, which is no wider than two pixels, so that the
  // text stays where the style put it.
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), /*sunken=*/true);
}

TEdit::~TEdit() { release_caret(this); }

void TEdit::update_caret(bool focused) {
  if (focused && text().size() > kSteadyCaretLength) {
    hold_caret_steady(this);
  } else {
    release_caret(this);
  }
}

void TEdit::enter() {
  setFocus(Qt::OtherFocusReason);
  // Also when the window is not active yet and so no focus event comes.
  selectAll();
}

void TEdit::focusInEvent(QFocusEvent* event) {
  // Before the line edit starts its blink timer.
  update_caret(true);
  QLineEdit::focusInEvent(event);
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      selectAll();
      break;
    default:  // a mouse click places the caret itself; reactivation keeps what was
      break;
  }
}

void TEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  update_caret(false);
}

void TEdit::paste(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString pasted = QGuiApplication::clipboard()->text(mode);
  if (pasted.isEmpty() && !hasSelectedText()) return;
  const QString line = first_line(pasted);
  if (line.size() <= kSteadyCaretLength) {
    insert(line);
    return;
  }
  // The line edit keeps an undo step of some 20 bytes for every character
  // inserted, and keeps the memory of its undo steps for as long as the
  // field lives: a pasted 10 MB would hold 200 MB. A long text is set as the
  // field's whole text instead, which cannot be undone but keeps no steps.
  QString text = this->text();
  qsizetype at = cursorPosition();
  if (hasSelectedText()) {
    at = selectionStart();
    text.remove(at, selectionLength());
  }
  text.insert(at, line);
  setText(text);
  setCursorPosition(static_cast<int>(at + line.size()));
  setModified(true);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
    paste();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the primary selection where the press put the
  // caret.
  if (event->button() == Qt::MiddleButton && !isReadOnly() &&
      QGuiApplication::clipboard()->supportsSelection()) {
    deselect();
    paste(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (menu == nullptr) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The menu's paste entry is the one labelled as the line edit labels it.
  const QString paste_label = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    if (!action->text().startsWith(paste_label)) continue;
    disconnect(action, &QAction::triggered, this, nullptr);
    connect(action, &QAction::triggered, this, [this] { paste(); });
  }
  menu->popup(event->globalPos());
}

void TEdit::dropEvent(QDropEvent* event) {
  const QMimeData* dropped = event->mimeData();
  if (dropped == nullptr || !dropped->hasText() || first_line(dropped->text()) == dropped->text()) {
    QLineEdit::dropEvent(event);
    return;
  }
  QMimeData line;
  line.setText(first_line(dropped->text()));
  QDropEvent drop(event->position(), event->possibleActions(), &line, event->buttons(), event->modifiers(),
                  event->type());
  drop.setDropAction(event->dropAction());
  drop.setAccepted(false);
  QLineEdit::dropEvent(&drop);
  event->setDropAction(drop.dropAction());
  event->setAccepted(drop.isAccepted());
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      click();
      return;
    case Qt::Key_Right:
    case Qt::Key_Down:
      focusNextPrevChild(true);
      return;
    case Qt::Key_Left:
    case Qt::Key_Up:
      focusNextPrevChild(false);
      return;
    default:
      break;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace frame
