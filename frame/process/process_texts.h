// What the process says to the user, in German, in one place: why the
// program cannot start or go on. Plain character arrays, for they are
// written from signal handlers too.
#pragma once

namespace frame {

// On standard error, after the program's name, when the program cannot go on.
inline constexpr char kNoDisplay[] = "Es konnte keine Anzeige geöffnet werden.";
// A want of memory; the case follows after a colon.
inline constexpr char kOutOfMemory[] = "Der Arbeitsspeicher reicht nicht aus";
inline constexpr char kNoThread[] = "Ein Thread konnte nicht gestartet werden.";
inline constexpr char kAllocationRefused[] = "Eine Speicheranforderung wurde abgelehnt.";
// The orderly end after a termination signal did not finish in its grace
// time; the program ends all the same, with the exit code a log-off expects.
inline constexpr char kEndOverdue[] =
    "Das geordnete Beenden wurde nicht rechtzeitig fertig; das Programm endet sofort.";

}  // namespace frame
