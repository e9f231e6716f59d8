// What the calculator window says to the user, in German, beyond its form:
// the controls' captions and the names a screen reader reads for them are
// part of the form description (u_rechner_form.h), the calculations' messages
// are the core's (errors.h), and a want of memory reads as the frame says it
// (frame/process/process_texts.h).
#pragma once

#include <string_view>

namespace u_rechner {

// What a screen reader says after the clear command.
inline constexpr std::string_view kAllClearedAnnouncement = "Alles gel\u00f6scht";

// The message of a failure that comes from the C++ library or Qt with an
// English what() meant for developers; the user reads German only.
inline constexpr std::string_view kInternalError = "Ein interner Fehler ist aufgetreten";

}  // namespace u_rechner
