// The three kinds of control a form is built from, with the behaviour a
// user of the calculator relies on beyond Qt's own defaults.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace frame {

// A one-line caption whose size always follows its text in its font; the left
// edge stays put, so a longer caption grows to the right. An empty caption is
// measured as one blank. Paints the window colour behind its text.
class TLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLabel(QWidget* parent);
  void set_caption(const QString& caption);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void fit_to_caption();
};

// A one-line edit field without a length limit. Entering it by the keyboard
// or from the program selects its whole text, so typing replaces it; entering
// it by a mouse click selects nothing and puts the caret where the user
// clicked.
//
// While the field has the focus and holds more than kSteadyCaretLength
// characters, its caret stops blinking and stays visible. Qt's line edit
// measures its whole text again on every repaint, and a blinking caret
// repaints twice a second: with a pasted megabyte in many scripts each
// repaint takes longer than half a second, and the program would never be
// idle again.
class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Qt's own default length limit for a line edit: up to it the field
  // behaves as any other; past it repaints become slow enough to matter
  // (about 20 ms per 32,768 characters of mixed scripts).
  static constexpr qsizetype kSteadyCaretLength = 32767;

  explicit TEdit(QWidget* parent);
  ~TEdit() override;
  // Gives the field the keyboard focus as a command does: text selected.
  void enter();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void update_caret(bool focused);
};

// A push button that is never a default or cancel button. Enter and Space
// click it while it has the focus; Right and Down move the focus on in tab
// order, Left and Up back.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace frame
