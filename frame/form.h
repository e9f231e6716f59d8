// A top-level window built from its form description.
//
// The controls sit at fixed places on a client area inside a scroll area:
// resizing, maximising or minimising the window moves none of them, and scroll
// bars appear when the window is smaller than the controls need.
#pragma once

#include <QWidget>

#include <string_view>

#include "form_description.h"

class QScrollArea;

namespace frame {

// The screen's density in pixels per inch, as the form adapts to it.
int screen_pixels_per_inch();

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
int mul_div(int a, int b, int c) noexcept;

class TForm : public QWidget {
  Q_OBJECT

 public:
  // Builds the window, hidden, with all its controls, its layout adapted to a
  // screen of `pixels_per_inch`. Click handlers stay unbound: the derived
  // window binds them with bind_clicks() once it is complete.
  TForm(const FormDescription& description, int pixels_per_inch);

  // The control of that name, created from the description.
  template <class Control>
  Control* control(std::string_view name) const {
    return findChild<Control*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }

  // The area the controls are placed on, inside the scroll area.
  QWidget* client_area() const { return client_; }
  QScrollArea* scroll_area() const { return scroll_; }
  // Height of "0" in the window font, after the adaptation to the screen.
  int text_height() const { return text_height_; }

 protected:
  // Binds every button's click to its handler on this form.
  void bind_clicks();

  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void fit_outer_size();

  const FormDescription& description_;
  QScrollArea* scroll_ = nullptr;
  QWidget* client_ = nullptr;
  int text_height_ = 0;
  bool outer_size_fitted_ = false;
};

}  // namespace frame
