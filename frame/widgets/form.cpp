#include "frame/widgets/form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cassert>

#include "frame/widgets/controls.h"

namespace frame {
namespace {

QFont make_font(const FontDescription& description, int pixel_height) {
  QFont font;
  font.setFamilies({QString::fromUtf8(description.family)});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_height);
  font.setBold(description.bold);
  return font;
}

// A form is a window to assistive technology, which a screen reader announces
// by its caption when it becomes active; Qt would present a plain top-level
// widget as an unnamed pane (seen with Qt 6.4).
QAccessibleInterface* form_accessible(const QString& /*class_name*/, QObject* object) {
  auto* form = qobject_cast<TForm*>(object);
  return form != nullptr ? new QAccessibleWidget(form, QAccessible::Window) : nullptr;
}

}  // namespace

int screen_pixels_per_inch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? qRound(screen->logicalDotsPerInchY()) : 96;
}

int mul_div(int a, int b, int c) noexcept {
  assert(c > 0);
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : -((-product + half) / c));
}

QPoint fit_into(const QRect& frame, const QRect& available) noexcept {
  const auto fit = [](int at, int length, int area_start, int area_length) {
    return std::max(std::min(at, area_start + area_length - length), area_start);
  };
  return {fit(frame.x(), frame.width(), available.x(), available.width()),
          fit(frame.y(), frame.height(), available.y(), available.height())};
}

TForm::TForm(const FormDescription& description, int pixels_per_inch)
    : QWidget(nullptr), description_(description) {
  static const bool form_role_known = (QAccessible::installFactory(&form_accessible), true);
  (void)form_role_known;
  setWindowTitle(QString::fromUtf8(description.caption));
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);

  // The window font follows the screen's density; if that changes the height
  // of its text, place() scales every control by the same ratio.
  int font_height = -description.font.height;
  if (pixels_per_inch != description.pixels_per_inch) {
    font_height = mul_div(font_height, pixels_per_inch, description.pixels_per_inch);
  }
  const QFont window_font = make_font(description.font, font_height);
  setFont(window_font);
  // Ascent plus descent of the window font: the measure the layout was made with.
  text_height_ = QFontMetrics(window_font).height();

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(true);
  client_ = new QWidget;
  client_->setBackgroundRole(QPalette::Window);
  client_->setAutoFillBackground(true);
  scroll_->setWidget(client_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);

  // The stored position and size are those of the outer frame. Qt places a
  // window's frame at move()'s point, but resize() sets the inner size; the
  // size is corrected once the window manager has told the frame's extents.
  // On a screen too small for the stored place, the window moves just far
  // enough to lie within the screen's area left free by panels and docks.
  const QRect stored(description.left, description.top, description.width, description.height);
  const QScreen* screen = QGuiApplication::screenAt(stored.topLeft());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  move(screen != nullptr ? fit_into(stored, screen->availableGeometry()) : stored.topLeft());
  resize(description.width, description.height);
}

int TForm::scaled(int v) const {
  const int design_height = description_.text_height;
  return text_height_ == design_height ? v : mul_div(v, text_height_, design_height);
}

QRect TForm::place(const ControlDescription& c) const {
  const int left = scaled(c.left);
  const int top = scaled(c.top);
  return {left, top, scaled(c.left + c.width) - left, scaled(c.top + c.height) - top};
}

TLabel* TForm::add_label(const ControlDescription& c) {
  auto* label = new TLabel(client_);
  if (c.font != nullptr) {
    label->setFont(make_font(*c.font, scaled(-c.font->height)));
    label->set_prefers_black(c.font->black);
  }
  label->move(place(c).topLeft());
  label->set_caption(QString::fromUtf8(c.text));
  adopt(label, c);
  return label;
}

TEdit* TForm::add_edit(const ControlDescription& c) {
  auto* edit = new TEdit(client_);
  QRect rect = place(c);
  // Text height plus four pixels of border and margin above and below.
  rect.setHeight(text_height_ + 8);
  edit->setGeometry(rect);
  adopt(edit, c);
  return edit;
}

TButton* TForm::add_button(const ControlDescription& c) {
  auto* button = new TButton(client_);
  button->setText(QString::fromUtf8(c.text));
  button->setGeometry(place(c));
  adopt(button, c);
  return button;
}

void TForm::adopt(QWidget* control, const ControlDescription& c) {
  control->setObjectName(QString::fromUtf8(c.name));
  if (!c.accessible_name.empty()) control->setAccessibleName(QString::fromUtf8(c.accessible_name));

  if (c.tab_order >= 0) {
    const auto at = std::upper_bound(tab_stops_.begin(), tab_stops_.end(), c.tab_order,
                                     [](int order, const auto& stop) { return order < stop.first; });
    tab_stops_.insert(at, {c.tab_order, control});
    for (std::size_t i = 1; i < tab_stops_.size(); ++i) {
      QWidget::setTabOrder(tab_stops_[i - 1].second, tab_stops_[i].second);
    }
    // The first control in tab order takes the focus when the window is
    // first activated.
    if (tab_stops_.front().second == control) control->setFocus(Qt::ActiveWindowFocusReason);
  }

  // The client area is as large as its controls reach, so that a smaller
  // window scrolls.
  const QRect extent = control->geometry();
  client_->setMinimumSize(std::max(client_->minimumWidth(), extent.right() + 1),
                          std::max(client_->minimumHeight(), extent.bottom() + 1));
}

bool TForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    // Qt 6.11 on Wayland decorates the window only once the compositor has
    // first configured it, after it is shown, and tells the widget of the
    // new frame by no move or resize: the first paint after it is the
    // earliest moment the frame is known.
    case QEvent::UpdateRequest:
      fit_outer_size();
      break;
    default:
      break;
  }
  return handled;
}

void TForm::fit_outer_size() {
  if (outer_size_fitted_ || !isVisible() || windowState() != Qt::WindowNoState) return;
  // The platform window's margins, not frameGeometry(): the widget keeps the
  // frame it last saw at a move or resize, and a frame drawn later (Qt's own
  // decorations under Wayland) would pass unseen.
  const QWindow* window = windowHandle();
  if (window == nullptr) return;
  const QMargins margins = window->frameMargins();
  const QSize frame_size(margins.left() + margins.right(), margins.top() + margins.bottom());
  if (frame_size.isNull()) return;  // no frame yet, or none at all
  outer_size_fitted_ = true;
  resize(QSize(description_.width, description_.height) - frame_size);
}

void TForm::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closed();
}

}  // namespace frame
