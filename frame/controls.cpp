#include "controls.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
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
