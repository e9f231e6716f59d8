// The three kinds of control a form is built from, with the behaviour a
// user of the calculator relies on beyond Qt's own defaults.
#pragma once

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class QAccessibleEvent;
class QKeyEvent;

#include <functional>
#include <optional>

namespace frame {

// A one-line caption whose size always follows its text in its font; the left
// edge stays put, so a longer caption grows to the right. An empty caption is
// measured as one blank. Paints the window colour behind its text.
//
// A label that prefers black draws its text in black wherever black reads
// against the window colour (a contrast of at least kReadableContrast), and
// otherwise in the palette's window text colour: under a dark theme black
// text would vanish into the background.
class TLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLabel(QWidget* parent);
  void set_caption(const QString& caption);
  void set_prefers_black(bool prefers_black);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void fit_to_caption();
  void choose_text_colour();

  bool prefers_black_ = false;
};

// The text up to its first line break, or all of it if it has none. Line
// breaks are CR, LF, CR LF, NEL, VT, FF and the Unicode line and paragraph
// separators.
QString first_line(const QString& text);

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
//
// It draws a sunken two-pixel border, darker at the top and left, lighter
// at the bottom and right, in place of the style's flat frame; the text keeps
// its place. The border's shades are the palette's dark, shadow, light and
// midlight colours, so they follow the user's theme. Where the theme has no
// shade visibly darker or lighter than the window (a high-contrast theme on
// white, or a dark palette whose "shadow" is near white), a bevel cannot
// show and the style's own frame stays. A field with the focus shows the
// style's focus indication instead of the border, where the style has one;
// where it has none, the caret alone marks the focus.
//
// A selection shows only while the field has the focus: in a window that is
// not active the selection stays but is drawn as plain text.
//
// The field holds a single line, so whatever is pasted or dropped into it
// (Ctrl+V, Shift+Insert, the context menu, the middle mouse button, a drop)
// brings only its first line: a copied spreadsheet cell or terminal line
// ends in a line break the user never meant as part of the number.
class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Qt's own default length limit for a line edit: up to it the field
  // behaves as any other; past it repaints become slow enough to matter
  // (about 20 ms per 32,768 characters of mixed scripts; seen with Qt 6.4).
  static constexpr qsizetype kSteadyCaretLength = 32767;

  explicit TEdit(QWidget* parent);
  ~TEdit() override;
  // Gives the field the keyboard focus as a command does: text selected.
  void enter();
  // Pastes the first line of the clipboard's text in place of the selection.
  // Hides QLineEdit::paste(), which would paste every line. A line of more
  // than kSteadyCaretLength characters is pasted as a new whole text, which
  // the field's undo does not take back.
  void paste(QClipboard::Mode mode = QClipboard::Clipboard);
  // From now on the keypad's decimal key types what `separator` gives at the
  // moment of the key press, whatever the keyboard layout puts on that key:
  // a US layout in a German locale would type a full stop the calculator
  // does not read. Every other key types what the layout says.
  void set_keypad_separator(std::function<QChar()> separator);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void update_caret(bool focused);
  bool wholly_selected() const;
  void select_whole_text();
  void hide_inactive_selection();
  bool style_marks_focus();

  // What the field keeps from screen readers of its own selection while it
  // gains or loses the focus or handles a key (see controls.cpp).
  enum class SelectionNews : unsigned char {
    kTold,                   // everything, as Qt tells it
    kUntold,                 // nothing of the selection
    kUntoldAfterTextChange,  // not its loss once the text has changed
  };
  class KeepSelectionNews;
  static void hand_on_accessibility_update(QAccessibleEvent* event);
  bool keeps_from_screen_readers(const QAccessibleEvent& event);

  // Whether the style draws a field with the focus differently; found out
  // once per style and palette.
  std::optional<bool> style_marks_focus_;
  std::function<QChar()> keypad_separator_;
  SelectionNews selection_news_ = SelectionNews::kTold;
  bool text_changed_ = false;
};

// Whether the key is the keypad's decimal key with the number lock on, which
// layouts send as KP_Decimal or KP_Separator, and no Ctrl, Alt or Meta.
bool is_keypad_decimal(const QKeyEvent& event);

// The palette with the bevel's shades (dark, shadow, light, midlight) of its
// current colour group made opaque, each as it looks on the window colour.
QPalette bevel_shades(const QPalette& colours);

// Whether a sunken bevel in `colours`' current colour group shows on the
// window colour: its dark and shadow shades visibly darker than the window,
// its light shade visibly lighter. Judges the colours as given, so pass
// bevel_shades().
bool bevel_shows(const QPalette& colours);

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
