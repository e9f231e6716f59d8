#include "failures.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "dialogs.h"
#include "errors.h"
#include "separator.h"

namespace rechner {
namespace {

QString from_utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Any other failure comes from the C++ library or Qt with an English what()
// meant for developers; the user reads German only.
constexpr std::string_view kOutOfMemory = "Der Arbeitsspeicher reicht nicht aus";
constexpr std::string_view kInternalError = "Ein interner Fehler ist aufgetreten";

std::string_view message_of(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const calc::Exception*>(&failure)) return own->message();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return kOutOfMemory;
  return kInternalError;
}

}  // namespace

QString error_box_text(const std::exception& failure) { return from_utf8(calc::error_box_text(message_of(failure))); }

void show_failure(const std::exception& failure) {
  frame::show_error_box(QCoreApplication::applicationName(), error_box_text(failure));
}

void load_format_settings() {
  const std::string refused = calc::reload_format_settings();
  if (!refused.empty()) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, refused.c_str());
}

frame::FailureText failure_text(const std::exception& failure) {
  const QString message = from_utf8(calc::last_resort_text(message_of(failure)));
  if (const auto* own = dynamic_cast<const calc::Exception*>(&failure)) {
    return {QString::fromLatin1(own->class_name()), message};
  }
  return {frame::plain_failure_text(failure).class_name, message};
}

}  // namespace rechner
