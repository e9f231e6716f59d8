#include "u_rechner/failures.h"

#include <QCoreApplication>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "calc/errors.h"
#include "frame/process/process_texts.h"
#include "frame/widgets/dialogs.h"
#include "u_rechner/u_rechner_texts.h"

namespace u_rechner {
namespace {

std::string_view message_of(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const calc::Exception*>(&failure)) return own->message();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return frame::kOutOfMemory;
  return kInternalError;
}

// Where a conversion failure's message quotes its operand: the message is
// the resource text with the operand in place of the mark. Nothing when
// `message` is not of that form.
struct Quote {
  std::size_t at;
  std::size_t size;
};

std::optional<Quote> quoted_operand(std::string_view message) {
  const std::string_view text = calc::kMsgInvalidFloat.text;
  const std::size_t mark = text.find(calc::kOperandMark);
  const std::string_view before = text.substr(0, mark);
  const std::string_view after = text.substr(mark + calc::kOperandMark.size());
  if (message.size() < before.size() + after.size() || !message.starts_with(before) || !message.ends_with(after)) {
    return std::nullopt;
  }
  return Quote{before.size(), message.size() - before.size() - after.size()};
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

QString error_box_text(const std::exception& failure) {
  const std::string_view message = message_of(failure);
  // An operand with a character outside ASCII may change the direction of
  // the text around it (a right-to-left override would turn the whole
  // message round); as an isolate it cannot. ASCII cannot, and stays as it
  // is, for screen readers and braille displays, which would show the marks.
  if (dynamic_cast<const calc::EConvertError*>(&failure) != nullptr) {
    const auto quote = quoted_operand(message);
    if (quote && !is_ascii(message.substr(quote->at, quote->size))) {
      return QString::fromUtf8(message.substr(0, quote->at)) +
             frame::isolated(QString::fromUtf8(message.substr(quote->at, quote->size))) +
             QString::fromUtf8(calc::with_full_stop(message.substr(quote->at + quote->size)));
    }
  }
  return QString::fromUtf8(calc::with_full_stop(message));
}

void show_failure(const std::exception& failure) {
  frame::show_error_box(QCoreApplication::applicationName(), error_box_text(failure));
}

frame::FailureText failure_text(const std::exception& failure) {
  const QString message = QString::fromUtf8(calc::last_resort_text(message_of(failure)));
  if (const auto* own = dynamic_cast<const calc::Exception*>(&failure)) {
    return {QString::fromLatin1(own->class_name()), message};
  }
  return {frame::plain_failure_text(failure).class_name, message};
}

}  // namespace u_rechner
