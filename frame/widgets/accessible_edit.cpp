#include "frame/widgets/accessible_edit.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

namespace frame {
namespace {

// Character steps over UTF-16: a surrogate pair is one character.
qsizetype next_char(const QString& text, qsizetype i) {
  if (i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) return i + 2;
  return i + 1;
}

qsizetype prev_char(const QString& text, qsizetype i) {
  if (i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate()) return i - 2;
  return i - 1;
}

// The start of the character that code unit i belongs to.
qsizetype char_start(const QString& text, qsizetype i) {
  if (i > 0 && i < text.size() && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) return i - 1;
  return i;
}

char32_t code_point(const QString& text, qsizetype i) {
  if (next_char(text, i) == i + 2) return QChar::surrogateToUcs4(text[i], text[i + 1]);
  return text[i].unicode();
}

bool is_digit_at(const QString& text, qsizetype i) {
  return i >= 0 && i < text.size() && QChar::isDigit(code_point(text, i));
}

// Whether the character starting at i is part of a word.
bool in_word(const QString& text, qsizetype i) {
  const char32_t c = code_point(text, i);
  if (QChar::isLetterOrNumber(c) || QChar::isMark(c) || QChar::category(c) == QChar::Punctuation_Connector) {
    return true;
  }
  // A separator between two digits: 12,5 and 1.000.000 are one word each.
  return (c == u',' || c == u'.') && i > 0 && is_digit_at(text, prev_char(text, i)) &&
         is_digit_at(text, i + 1);
}

bool is_word_start(const QString& text, qsizetype i) {
  return in_word(text, i) && (i == 0 || !in_word(text, prev_char(text, i)));
}

// The word-start segment around the character starting at i < size.
TextSegment word_around(const QString& text, qsizetype i) {
  qsizetype start = i;
  while (start > 0 && !is_word_start(text, start)) start = prev_char(text, start);
  qsizetype end = next_char(text, i);
  while (end < text.size() && !is_word_start(text, end)) end = next_char(text, end);
  return {start, end};
}

// The character or word segment around the character starting at i < size.
TextSegment piece_around(const QString& text, qsizetype i, QAccessible::TextBoundaryType boundary) {
  if (boundary == QAccessible::CharBoundary) return {i, next_char(text, i)};
  return word_around(text, i);
}

bool by_piece(QAccessible::TextBoundaryType boundary) {
  return boundary == QAccessible::CharBoundary || boundary == QAccessible::WordBoundary;
}

qsizetype clamped(const QString& text, qsizetype offset) {
  return char_start(text, std::clamp<qsizetype>(offset, 0, text.size()));
}

// What the field shows: a password field reads as its mask characters, and
// a text of blanks alone as no text, for that is what the eye sees there.
QString shown_text(const QLineEdit* edit) {
  QString shown = edit->echoMode() == QLineEdit::Normal ? edit->text() : edit->displayText();
  const bool looks_empty = std::all_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isSpace(); });
  if (looks_empty) shown.clear();
  return shown;
}

bool looks_empty(const QLineEdit* edit) { return shown_text(edit).isEmpty(); }

QString answer(const QString& text, TextSegment segment, int* start, int* end) {
  *start = static_cast<int>(segment.start);
  *end = static_cast<int>(segment.end);
  return text.mid(segment.start, segment.end - segment.start);
}

}  // namespace

TextSegment segment_at(const QString& text, qsizetype offset, QAccessible::TextBoundaryType boundary) {
  const qsizetype size = text.size();
  if (!by_piece(boundary)) return {0, size};
  offset = clamped(text, offset);
  if (offset < size) return piece_around(text, offset, boundary);
  // Past the last character there is no character, but the caret there
  // stands at the end of the last word.
  if (boundary == QAccessible::CharBoundary || size == 0) return {size, size};
  return word_around(text, prev_char(text, size));
}

TextSegment segment_before(const QString& text, qsizetype offset, QAccessible::TextBoundaryType boundary) {
  if (!by_piece(boundary)) return {0, 0};
  const TextSegment here = segment_at(text, offset, boundary);
  if (here.start == 0) return {0, 0};
  return piece_around(text, prev_char(text, here.start), boundary);
}

TextSegment segment_after(const QString& text, qsizetype offset, QAccessible::TextBoundaryType boundary) {
  const qsizetype size = text.size();
  if (!by_piece(boundary)) return {size, size};
  const TextSegment here = segment_at(text, offset, boundary);
  if (here.end >= size) return {size, size};
  return piece_around(text, here.end, boundary);
}

AccessibleEdit::AccessibleEdit(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

QLineEdit* AccessibleEdit::edit() const { return static_cast<QLineEdit*>(widget()); }

int AccessibleEdit::clamp(int offset) const { return std::clamp(offset, 0, characterCount()); }

QString AccessibleEdit::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return shown_text(edit());
  return QAccessibleWidget::text(t);
}

void AccessibleEdit::setText(QAccessible::Text t, const QString& text) {
  if (t == QAccessible::Value) {
    if (!edit()->isReadOnly()) edit()->setText(text);
    return;
  }
  QAccessibleWidget::setText(t, text);
}

QAccessible::State AccessibleEdit::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = !edit()->isReadOnly();
  state.readOnly = edit()->isReadOnly();
  state.selectableText = true;
  state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
  return state;
}

void* AccessibleEdit::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

void AccessibleEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || selectionCount() == 0) return;
  *startOffset = edit()->selectionStart();
  *endOffset = edit()->selectionEnd();
}

int AccessibleEdit::selectionCount() const { return edit()->hasSelectedText() && !looks_empty(edit()) ? 1 : 0; }

void AccessibleEdit::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void AccessibleEdit::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) edit()->deselect();
}

void AccessibleEdit::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  const int start = clamp(startOffset);
  edit()->setSelection(start, clamp(endOffset) - start);
}

int AccessibleEdit::cursorPosition() const { return clamp(edit()->cursorPosition()); }

void AccessibleEdit::setCursorPosition(int position) { edit()->setCursorPosition(clamp(position)); }

QString AccessibleEdit::text(int startOffset, int endOffset) const {
  const QString shown = shown_text(edit());
  const int start = clamp(startOffset);
  // An end of -1 asks for the text up to its end.
  const int end = endOffset < 0 ? static_cast<int>(shown.size()) : clamp(endOffset);
  return start < end ? shown.mid(start, end - start) : QString();
}

QString AccessibleEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
  const QString shown = shown_text(edit());
  return answer(shown, segment_before(shown, offset, boundaryType), startOffset, endOffset);
}

QString AccessibleEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const {
  const QString shown = shown_text(edit());
  return answer(shown, segment_after(shown, offset, boundaryType), startOffset, endOffset);
}

QString AccessibleEdit::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                     int* endOffset) const {
  const QString shown = shown_text(edit());
  return answer(shown, segment_at(shown, offset, boundaryType), startOffset, endOffset);
}

int AccessibleEdit::characterCount() const { return static_cast<int>(shown_text(edit()).size()); }

QRect AccessibleEdit::characterRect(int offset) const {
  const QString shown = shown_text(edit());
  const qsizetype at = clamped(shown, offset);
  // The line edit tells where its caret is, not where its text starts (it
  // scrolls), so the character is measured from the caret. Only the text
  // between the two is measured, which keeps this quick in a long text.
  const QFontMetrics metrics(edit()->font());
  const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const qsizetype cursor = clamped(shown, edit()->cursorPosition());
  int x = caret.center().x();
  if (at >= cursor) {
    x += metrics.horizontalAdvance(shown.mid(cursor, at - cursor));
  } else {
    x -= metrics.horizontalAdvance(shown.mid(at, cursor - at));
  }
  const int width = at < shown.size() ? metrics.horizontalAdvance(shown.mid(at, next_char(shown, at) - at))
                                      : metrics.averageCharWidth();
  return {edit()->mapToGlobal(QPoint(x, caret.top())), QSize(width, caret.height())};
}

int AccessibleEdit::offsetAtPoint(const QPoint& point) const {
  const QPoint local = edit()->mapFromGlobal(point);
  if (!edit()->rect().contains(local)) return -1;
  return edit()->cursorPositionAt(local);
}

void AccessibleEdit::scrollToSubstring(int startIndex, int endIndex) {
  // A line edit scrolls to show its caret and nothing else; the caret goes
  // to the end first so that as much of the range as fits is shown.
  edit()->setCursorPosition(clamp(endIndex));
  edit()->setCursorPosition(clamp(startIndex));
}

QString AccessibleEdit::attributes(int offset, int* startOffset, int* endOffset) const {
  // The field draws all its text in one font and colour: one run, whole.
  const int size = characterCount();
  *startOffset = 0;
  *endOffset = size;
  if (offset < 0 || offset > size) *startOffset = *endOffset = clamp(offset);
  const QFont font = edit()->font();
  const QPalette palette = edit()->palette();
  const auto rgb = [](const QColor& c) { return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()); };
  return QStringLiteral("font-family:%1;font-size:%2pt;font-weight:%3;fg-color:%4;bg-color:%5")
      .arg(QFontInfo(font).family())
      .arg(QFontInfo(font).pointSizeF())
      .arg(font.bold() ? 700 : 400)
      .arg(rgb(palette.color(QPalette::Text)), rgb(palette.color(QPalette::Base)));
}

void AccessibleEdit::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void AccessibleEdit::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void AccessibleEdit::replaceText(int startOffset, int endOffset, const QString& text) {
  if (edit()->isReadOnly()) return;
  const int start = clamp(startOffset);
  const int end = std::max(start, clamp(endOffset));
  // Through the field's own editing, so that undo and its signals work as
  // for typing.
  if (start == end) {
    edit()->setCursorPosition(start);
  } else {
    edit()->setSelection(start, end - start);
  }
  edit()->insert(text);
}

}  // namespace frame
