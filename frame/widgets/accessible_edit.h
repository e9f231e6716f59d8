// What assistive technology sees of an edit field: its text, caret and
// selection, and the text around any offset by character, word and line.
//
// Qt's own line-edit accessibility finds words with a loop that never ends
// when a screen reader asks for the word at the end of the text (word
// navigation does), and reports every character as an attribute run of its
// own, which screen readers merge one character short (both seen with
// Qt 6.4 and Orca 43). This one walks the
// text itself, answers every offset from 0 to the length and past it at
// once, and reports the field's one attribute run whole.
//
// A field that holds nothing but blanks looks empty, and reads as empty:
// no text, no selection, the caret at 0. The field itself keeps its text.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace frame {

// The pieces of a one-line text that a screen reader moves by. A word is a
// run of letters, digits and combining marks; a decimal separator or group
// separator between two digits belongs to it, so "12,5" and "-3.25E+4" read
// as numbers, not as "12" and "5". Segments follow the word-start
// convention of screen readers: a word runs from its first character to the
// first character of the next word, taking the blanks and signs between.
// Offsets are in UTF-16 code units, as the line edit counts them; a
// surrogate pair is one character.
struct TextSegment {
  qsizetype start = 0;
  qsizetype end = 0;  // one past the last code unit
};

// The segment of the given kind at offset (clamped to 0..length). Lines,
// sentences and paragraphs are the whole text. At the length, past the last
// character, there is no character ({length, length}), but the word is the
// last one: a caret at the end of a text stands at its last word.
TextSegment segment_at(const QString& text, qsizetype offset, QAccessible::TextBoundaryType boundary);
// The segment that ends where the one at offset starts; {start, start} when
// there is none.
TextSegment segment_before(const QString& text, qsizetype offset, QAccessible::TextBoundaryType boundary);
// The segment that starts where the one at offset ends; {length, length}
// when there is none.
TextSegment segment_after(const QString& text, qsizetype offset, QAccessible::TextBoundaryType boundary);

class AccessibleEdit : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
 public:
  explicit AccessibleEdit(QLineEdit* edit);

  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text t, const QString& text) override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType t) override;

  // Text.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // Editable text.
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  QLineEdit* edit() const;
  // Offsets from outside, clamped to 0..length.
  int clamp(int offset) const;
};

}  // namespace frame
