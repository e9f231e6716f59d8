#include "frame/widgets/controls.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <limits>
#include <utility>

#include "frame/widgets/accessible_edit.h"
#include "frame/widgets/contrast.h"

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

void TLabel::set_prefers_black(bool prefers_black) {
  prefers_black_ = prefers_black;
  choose_text_colour();
}

void TLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) fit_to_caption();
  // Again whenever the theme's colours change.
  if (event->type() == QEvent::PaletteChange) choose_text_colour();
}

void TLabel::choose_text_colour() {
  if (!prefers_black_) return;
  // The window text colour as the label would have it without its own; the
  // label's palette holds the colour chosen last time.
  const QPalette inherited = parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette(this);
  QPalette colours = palette();
  bool changed = false;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor background = colours.color(group, QPalette::Window);
    const QColor wanted = contrast_ratio(Qt::black, background) >= kReadableContrast
                              ? QColor(Qt::black)
                              : inherited.color(group, QPalette::WindowText);
    if (colours.color(group, QPalette::WindowText) == wanted) continue;
    colours.setColor(group, QPalette::WindowText, wanted);
    changed = true;
  }
  // Setting the palette sends another PaletteChange, which then finds
  // nothing to change.
  if (changed) setPalette(colours);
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

// The accessibility update handler in force before the fields' own (none
// while Qt hands events straight to assistive technology).
QAccessible::UpdateHandler g_update_handler_before = nullptr;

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

// Every TEdit answers assistive technology through AccessibleEdit.
QAccessibleInterface* edit_accessible(const QString& /*class_name*/, QObject* object) {
  auto* edit = qobject_cast<TEdit*>(object);
  return edit != nullptr ? new AccessibleEdit(edit) : nullptr;
}

void install_edit_accessibility() {
  static const bool installed = (QAccessible::installFactory(&edit_accessible), true);
  (void)installed;
}

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  install_edit_accessibility();
  static const bool news_handler_installed = [] {
    g_update_handler_before = QAccessible::installUpdateHandler(&TEdit::hand_on_accessibility_update);
    return true;
  }();
  (void)news_handler_installed;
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
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    hide_inactive_selection();
    style_marks_focus_.reset();
  }
}

QPalette bevel_shades(const QPalette& colours) {
  // Some styles give a role a translucent colour (a shadow of black at one
  // tenth, meant for drop shadows); over a style's frame it would come out as
  // whatever lies beneath. The bevel lies on the window's face, so each shade
  // is what it gives there.
  const QColor face = colours.color(QPalette::Window).toRgb();
  QPalette shades = colours;
  for (const QPalette::ColorRole role : {QPalette::Dark, QPalette::Shadow, QPalette::Light, QPalette::Midlight}) {
    const QColor shade = colours.color(role).toRgb();
    const double a = shade.alphaF();
    const auto mix = [a](double over, double under) { return over * a + under * (1 - a); };
    shades.setColor(colours.currentColorGroup(), role,
                    QColor::fromRgbF(static_cast<float>(mix(shade.redF(), face.redF())),
                                     static_cast<float>(mix(shade.greenF(), face.greenF())),
                                     static_cast<float>(mix(shade.blueF(), face.blueF()))));
  }
  return shades;
}

bool bevel_shows(const QPalette& colours) {
  // Below about 1.1:1 two neighbouring greys run together on an ordinary
  // screen; Fusion's light edge on its window colour is 1.15:1.
  constexpr double kVisibleStep = 1.1;
  const QColor window = colours.color(QPalette::Window);
  const double window_luminance = relative_luminance(window);
  const auto darker = [&](QPalette::ColorRole role) {
    const QColor shade = colours.color(role);
    return relative_luminance(shade) < window_luminance && contrast_ratio(shade, window) >= kVisibleStep;
  };
  const QColor light = colours.color(QPalette::Light);
  return darker(QPalette::Dark) && darker(QPalette::Shadow) && relative_luminance(light) > window_luminance &&
         contrast_ratio(light, window) >= kVisibleStep;
}

bool TEdit::style_marks_focus() {
  if (!style_marks_focus_) {
    // The style's panel for this field drawn twice, with the focus and
    // without, in an active window.
    QStyleOptionFrame option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(0, 0), size());
    option.state |= QStyle::State_Active;
    const auto drawn = [&](bool focused) {
      QImage image(size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QStyleOptionFrame panel = option;
      panel.state.setFlag(QStyle::State_HasFocus, focused);
      QPainter painter(&image);
      style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
      painter.end();
      return image;
    };
    style_marks_focus_ = drawn(true) != drawn(false);
  }
  return *style_marks_focus_;
}

void TEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (hasFocus() && style_marks_focus()) return;
  const QPalette shades = bevel_shades(palette());
  if (!bevel_shows(shades)) return;
  // Over the style's frame, which is no wider than two pixels, so that the
  // text stays where the style put it. Sunken: dark outside and shadow
  // inside at the top and left, light outside and midlight inside at the
  // bottom and right.
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), shades, /*sunken=*/true);
}

TEdit::~TEdit() { release_caret(this); }

void TEdit::update_caret(bool focused) {
  if (focused && text().size() > kSteadyCaretLength) {
    hold_caret_steady(this);
  } else {
    release_caret(this);
  }
}

bool TEdit::wholly_selected() const {
  return hasSelectedText() && selectionStart() == 0 && selectionLength() == text().size();
}

void TEdit::select_whole_text() {
  // Every new selection is announced to screen readers, also one that
  // selects what is selected already; a field entered by Tab, which the
  // line edit selects itself, would be announced twice.
  if (!wholly_selected()) selectAll();
}

void TEdit::enter() {
  setFocus(Qt::OtherFocusReason);
  // Also when the window is not active yet and so no focus event comes.
  select_whole_text();
}

// A field keeps news of its own selection from screen readers in three
// moments, each told better otherwise: while it gains the focus (the focus
// tells the selection with the field), while it loses the focus (the line
// edit drops its selection, and a screen reader would say "no longer
// selected" of the field just left), and while a key changes its text and
// leaves no selection (the changed text tells it). A screen reader that has
// fallen behind also goes through all it has queued for every selection
// it is told of (seen with Orca 43). Qt offers no per-widget filter of
// accessibility events; its one update handler is installed once, for all
// fields, and asks the field the event is about.
class TEdit::KeepSelectionNews {
 public:
  KeepSelectionNews(TEdit& field, SelectionNews kept)
      : field_(field), before_(field.selection_news_), text_changed_before_(field.text_changed_) {
    field.selection_news_ = kept;
    field.text_changed_ = false;
  }
  ~KeepSelectionNews() {
    field_.selection_news_ = before_;
    field_.text_changed_ = text_changed_before_;
  }
  KeepSelectionNews(const KeepSelectionNews&) = delete;
  KeepSelectionNews& operator=(const KeepSelectionNews&) = delete;

 private:
  TEdit& field_;
  SelectionNews before_;
  bool text_changed_before_;
};

bool TEdit::keeps_from_screen_readers(const QAccessibleEvent& event) {
  if (selection_news_ == SelectionNews::kTold) return false;
  switch (event.type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
      text_changed_ = true;
      return false;
    case QAccessible::TextSelectionChanged:
      return selection_news_ == SelectionNews::kUntold || (text_changed_ && !hasSelectedText());
    default:
      return false;
  }
}

void TEdit::hand_on_accessibility_update(QAccessibleEvent* event) {
  if (auto* field = qobject_cast<TEdit*>(event->object()); field != nullptr && field->keeps_from_screen_readers(*event)) {
    return;
  }
  // Qt hands an event on to assistive technology itself only while no
  // handler is installed.
  QAccessible::installUpdateHandler(g_update_handler_before);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&TEdit::hand_on_accessibility_update);
}

void TEdit::focusInEvent(QFocusEvent* event) {
  // Before the line edit starts its blink timer.
  update_caret(true);
  // The focus tells screen readers of the field whole, its selection with
  // it ("12,5 ausgewählt"); news of the selection, which would come before
  // the focus, would only be read out about a field not yet entered.
  const KeepSelectionNews untold(*this, SelectionNews::kUntold);
  QLineEdit::focusInEvent(event);
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      select_whole_text();
      break;
    default:  // a mouse click places the caret itself; reactivation keeps what was
      break;
  }
}

void TEdit::focusOutEvent(QFocusEvent* event) {
  {
    // The line edit drops its selection as the focus moves on.
    const KeepSelectionNews untold(*this, SelectionNews::kUntold);
    QLineEdit::focusOutEvent(event);
  }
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
  // field lives: a pasted 10 MB would hold 200 MB (seen with Qt 6.4). A long
  // text is set as the field's whole text instead, which cannot be undone but
  // keeps no steps.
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

bool is_keypad_decimal(const QKeyEvent& event) {
  // X keysyms, which Qt passes on as the native virtual key.
  constexpr quint32 kKeypadSeparator = 0xffac;  // XK_KP_Separator
  constexpr quint32 kKeypadDecimal = 0xffae;    // XK_KP_Decimal
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const quint32 keysym = event.nativeVirtualKey();
  if (keysym == kKeypadSeparator || keysym == kKeypadDecimal) return true;
  return (event.modifiers() & Qt::KeypadModifier) && (event.key() == Qt::Key_Period || event.key() == Qt::Key_Comma);
}

void TEdit::set_keypad_separator(std::function<QChar()> separator) { keypad_separator_ = std::move(separator); }

void TEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
    paste();
    event->accept();
    return;
  }
  if (keypad_separator_ && !isReadOnly() && is_keypad_decimal(*event)) {
    insert(QString(keypad_separator_()));
    event->accept();
    return;
  }
  // Typing over a selection or deleting it also drops the selection; the
  // changed text tells screen readers so, and the news of the selection
  // would only have them say "no longer selected" between the keys. A key
  // that selects is told as ever.
  const KeepSelectionNews implied(*this, SelectionNews::kUntoldAfterTextChange);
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
