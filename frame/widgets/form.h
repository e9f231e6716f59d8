// A top-level window laid out from its form description.
//
// The controls sit at fixed places on a client area inside a scroll area:
// resizing, maximising or minimising the window moves none of them, and scroll
// bars appear when the window is smaller than the controls need.
#pragma once

#include <QWidget>

#include <utility>
#include <vector>

#include "frame/widgets/form_description.h"

class QScrollArea;

namespace frame {

class TButton;
class TEdit;
class TLabel;

// The screen's density in pixels per inch, as the form adapts to it.
int screen_pixels_per_inch();

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
int mul_div(int a, int b, int c) noexcept;

// Where a window whose outer frame is `frame` goes so that it lies wholly
// within `available`: where it already does, at its own place; otherwise
// moved, never resized, just far enough, as window managers place their own
// windows. One larger than the area keeps its top-left corner in the area.
//   (467,133 435x300) in (0,0 800x600)  -> 365,133
//   (467,133 435x300) in (0,0 1280x1024) -> 467,133
QPoint fit_into(const QRect& frame, const QRect& available) noexcept;

class TForm : public QWidget {
  Q_OBJECT

 public:
  // Builds the window, hidden and still empty, its layout adapted to a screen
  // of `pixels_per_inch`. The derived window adds its controls.
  TForm(const FormDescription& description, int pixels_per_inch);

  // The area the controls are placed on, inside the scroll area.
  QWidget* client_area() const { return client_; }
  QScrollArea* scroll_area() const { return scroll_; }
  // Height of "0" in the window font, after the adaptation to the screen.
  int text_height() const { return text_height_; }

 signals:
  // The window was closed: by its close box, the window manager or close().
  void closed();

 protected:
  // Each creates one control on the client area as its description says,
  // scaled to the form's density, and puts it in the tab order.
  TLabel* add_label(const ControlDescription& description);
  TEdit* add_edit(const ControlDescription& description);
  TButton* add_button(const ControlDescription& description);

  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A length of the layout at the form's density: scaled by the ratio of the
  // window font's text height to the one the layout was made for.
  int scaled(int length) const;
  QRect place(const ControlDescription& description) const;
  void adopt(QWidget* control, const ControlDescription& description);
  void fit_outer_size();

  const FormDescription& description_;
  QScrollArea* scroll_ = nullptr;
  QWidget* client_ = nullptr;
  int text_height_ = 0;
  std::vector<std::pair<int, QWidget*>> tab_stops_;  // in tab order
  bool outer_size_fitted_ = false;
};

}  // namespace frame
