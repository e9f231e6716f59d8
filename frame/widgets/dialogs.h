// The boxes the frame shows: the error box for a failed command, the message
// dialog for a command's message and the last-resort box for a failure
// outside any command.
#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

class QLabel;
class QMessageBox;
class QPushButton;

namespace frame {

// A message with one button, no icon, the text wrapped at half the screen's
// width; centred on the screen of the active window, its outer frame
// included. The button, Enter, Esc and the close box end it; Ctrl+C copies
// its caption and text.
class TMessageForm : public QDialog {
  Q_OBJECT

 public:
  TMessageForm(const QString& caption, const QString& text, const QString& button_caption);

  QLabel* text_label() const { return text_; }
  QPushButton* ok_button() const { return ok_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void centre();

  QRect screen_rect_;
  // The frame the window manager is expected to add: that of the active
  // window, until the box's own is known.
  QMargins expected_frame_;
  bool centred_in_frame_ = false;
  QLabel* text_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Makes the application's style hand out each standard icon (a box's symbol,
// its button's icon) as one icon object for the whole run. Call once, right
// after the application object is made and before any widget.
void keep_standard_icons();

// Shows `text` in a TMessageForm, modally; returns when it is closed.
void show_message_form(const QString& caption, const QString& text, const QString& button_caption);

// What the error box shows of a long text: a box must lay its text out at
// once, and a text of a megabyte takes seconds and fills more than a screen.
// A text of more than 300 characters or 16 lines keeps its first and last
// 50 characters (at most 6 lines each), joined by " … ", so that the start
// of a quoted operand and the end of the message stay in view. Ctrl+C in the
// box still copies the whole text. Isolates (see isolated()) that the cut
// splits are closed before the " … " and opened again after it.
QString shown_in_box(const QString& text);

// `text` as a bidirectional isolate, so that no character in it (a
// right-to-left override, a Hebrew word, a stray isolate mark) can reorder
// the text around it: each paragraph of it between U+2068 (first strong
// isolate) and U+2069 (pop directional isolate), with one more U+2068 before
// it for each U+2069 in it that closes nothing, and one more U+2069 after it
// for each isolate it leaves open. The marks take no room on screen.
QString isolated(const QString& text);

// `text` with each paragraph laid out left to right: a left-to-right mark
// (U+200E) before every paragraph whose first character of a strong
// direction is right to left, counting those inside isolates. The program's
// messages are German, whatever an operand quoted in them holds. Qt's text
// document takes a paragraph's direction from its first strong character
// and does not skip isolates (seen with Qt 6.4), so "'" U+2068 "12 א" U+2069
// "' ist kein …" would read right to left; the mark decides it first. Other
// paragraphs stay as they are, without a mark a braille display would show.
QString reading_left_to_right(const QString& text);

// The text the error box shows of `text`: shortened, then left to right.
QString box_text(const QString& text);

// The error box: `text` as plain text (never markup), the error icon and a
// single OK button, modal to the whole program; returns when it is closed.
// Ctrl+C in the box copies its caption and whole text.
void show_error_box(const QString& caption, const QString& text);

// The last-resort box's text, the message line taken as it is:
//   Exception EConvertError in Modul p_rechner bei 0001A2F0.
//   'x' ist kein gültiger Gleitkommawert.
QString last_resort_message(const QString& class_name, const QString& module, std::uintptr_t offset,
                            const QString& message);

// The error box itself, not yet shown (for tests that look at its pixels).
std::unique_ptr<QMessageBox> make_error_box(const QString& caption, const QString& text);

// The box for a failure outside any command, caption "Anwendungsfehler":
// the failure's class name and message line, and the module and the offset
// in it where the failure was raised.
void show_last_resort_box(const QString& class_name, const QString& message, const QString& module,
                          std::uintptr_t offset);

}  // namespace frame
