// What the frame's boxes say themselves, in German, in one place.
#pragma once

namespace frame {

// The last-resort box: its caption, and its message with %1 the failure's
// class, %2 the module, %3 the offset in it (hexadecimal), %4 the message.
inline constexpr char kLastResortCaption[] = "Anwendungsfehler";
inline constexpr char kLastResortMessage[] = "Exception %1 in Modul %2 bei %3.\n%4";

}  // namespace frame
