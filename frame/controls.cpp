#include "controls.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>

#include <limits>

#include "application.h"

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

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(std::numeric_limits<int>::max());
  setFrame(true);
}

void TEdit::enter() {
  setFocus(Qt::OtherFocusReason);
  // Also when the window is not active yet and so no focus event comes.
  selectAll();
}

void TEdit::focusInEvent(QFocusEvent* event) {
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

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QPushButton::clicked, this, [this] {
    if (on_click_) run_guarded(on_click_);
  });
}

void TButton::set_on_click(std::function<void()> handler) { on_click_ = std::move(handler); }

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
