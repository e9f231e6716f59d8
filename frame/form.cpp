#include "form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cassert>
#include <cstdlib>
#include <vector>

#include "application.h"
#include "controls.h"

namespace frame {
namespace {

QString from_utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont make_font(const FontDescription& description, int pixel_height) {
  QFont font;
  font.setFamilies({from_utf8(description.family)});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_height);
  font.setBold(description.bold);
  return font;
}

// The height a line of "0" takes in `font`: ascent plus descent, the measure
// the layout's sizes were made with.
int text_height_of(const QFont& font) {
  return QFontMetrics(font).height();
}

// A form is a window to assistive technology, which a screen reader announces
// by its caption when it becomes active; Qt would present a plain top-level
// widget as an unnamed pane.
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

TForm::TForm(const FormDescription& description, int pixels_per_inch)
    : QWidget(nullptr), description_(description) {
  static const bool form_role_known = (QAccessible::installFactory(&form_accessible), true);
  (void)form_role_known;
  setWindowTitle(from_utf8(description.caption));
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);

  // First the window font follows the screen's density; then, if that changed
  // the height of its text, every control is scaled by the same ratio.
  int font_height = -description.font.height;
  if (pixels_per_inch != description.pixels_per_inch) {
    font_height = mul_div(font_height, pixels_per_inch, description.pixels_per_inch);
  }
  const QFont window_font = make_font(description.font, font_height);
  setFont(window_font);
  text_height_ = text_height_of(window_font);
  const int design_height = description.text_height;
  auto scale = [&](int v) { return text_height_ == design_height ? v : mul_div(v, text_height_, design_height); };

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(true);
  client_ = new QWidget;
  client_->setBackgroundRole(QPalette::Window);
  client_->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);

  std::vector<std::pair<int, QWidget*>> tab_stops;
  for (const ControlDescription& c : description.controls) {
    const int left = scale(c.left);
    const int top = scale(c.top);
    QRect place(left, top, scale(c.left + c.width) - left, scale(c.top + c.height) - top);
    QWidget* widget = nullptr;
    switch (c.kind) {
      case ControlKind::kLabel: {
        auto* label = new TLabel(client_);
        if (c.font != nullptr) {
          label->setFont(make_font(*c.font, scale(-c.font->height)));
          if (c.font->black) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            label->setPalette(palette);
          }
        }
        label->move(place.topLeft());
        label->set_caption(from_utf8(c.text));
        widget = label;
        break;
      }
      case ControlKind::kEdit: {
        auto* edit = new TEdit(client_);
        // Text height plus four pixels of border and margin above and below.
        place.setHeight(text_height_ + 8);
        edit->setGeometry(place);
        widget = edit;
        break;
      }
      case ControlKind::kButton: {
        auto* button = new TButton(client_);
        button->setText(from_utf8(c.text));
        button->setGeometry(place);
        widget = button;
        break;
      }
    }
    widget->setObjectName(from_utf8(c.name));
    if (!c.accessible_name.empty()) widget->setAccessibleName(from_utf8(c.accessible_name));
    if (c.tab_order >= 0) tab_stops.emplace_back(c.tab_order, widget);
  }

  std::sort(tab_stops.begin(), tab_stops.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < tab_stops.size(); ++i) {
    QWidget::setTabOrder(tab_stops[i - 1].second, tab_stops[i].second);
  }
  // The first control in tab order takes the focus when the window is first
  // activated.
  if (!tab_stops.empty()) tab_stops.front().second->setFocus(Qt::ActiveWindowFocusReason);

  QRect extent;
  for (QWidget* child : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    extent = extent.united(child->geometry());
  }
  client_->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
  scroll_->setWidget(client_);

  // The stored position and size are those of the outer frame. Qt places a
  // window's frame at move()'s point, but resize() sets the inner size; the
  // size is corrected once the window manager has told the frame's extents.
  move(description.left, description.top);
  resize(description.width, description.height);
}

void TForm::bind_clicks() {
  for (const ControlDescription& c : description_.controls) {
    if (c.click == nullptr) continue;
    auto* button = control<TButton>(c.name);
    assert(button != nullptr);
    const ClickHandler handler = c.click;
    button->set_on_click([handler, this, button] { handler(*this, button); });
  }
}

bool TForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
      fit_outer_size();
      break;
    default:
      break;
  }
  return handled;
}

void TForm::fit_outer_size() {
  if (outer_size_fitted_ || !isVisible() || windowState() != Qt::WindowNoState) return;
  const QSize frame_size = frameGeometry().size() - geometry().size();
  if (frame_size.isNull()) return;  // no frame yet, or none at all
  outer_size_fitted_ = true;
  resize(QSize(description_.width, description_.height) - frame_size);
}

void TForm::closeEvent(QCloseEvent* event) {
  event->accept();
  if (TApplication* app = TApplication::instance(); app != nullptr && app->main_form() == this) {
    app->terminate();
  }
}

}  // namespace frame
