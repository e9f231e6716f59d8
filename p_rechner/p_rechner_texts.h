// Everything the program entry says to the user, in German, in one place.
// Plain character arrays and no includes: the throw hook, which may include
// no header that compiles a throw, reads them too.
#pragma once

namespace p_rechner {

inline constexpr char kUsage[] =
    "Aufruf: p_rechner [QT-OPTION...]\n"
    "Öffnet das Fenster des Taschenrechners: zwei Zahlen addieren, subtrahieren,\n"
    "multiplizieren oder dividieren.\n"
    "\n"
    "  -h, --help     diese Hilfe zeigen und beenden\n"
    "      --version  die Version zeigen und beenden\n"
    "\n"
    "Die Optionen von Qt gelten, zum Beispiel -platform NAME oder -display ANZEIGE.\n"
    "Das Dezimaltrennzeichen bestimmen LC_ALL, LC_NUMERIC und LANG.\n"
    "Dieselben Rechnungen auf der Befehlszeile: rechner_cli (man rechner_cli).\n";

// After the line with the program's name and version.
inline constexpr char kLicence[] =
    "Lizenz GPLv3+: GNU GPL Version 3 oder neuer <https://gnu.org/licenses/gpl.html>.\n"
    "Dies ist freie Software: Sie dürfen sie ändern und weitergeben.\n"
    "Es gibt KEINE GARANTIE, soweit das Gesetz es zulässt.\n";

inline constexpr char kWriteError[] = "p_rechner: Schreibfehler auf der Standardausgabe\n";

// The C++ run time offers no throw entry for the throw hook to hand on to.
inline constexpr char kNoThrowEntry[] = "p_rechner: Die C++-Laufzeit hat keinen Einstieg __cxa_throw.\n";

}  // namespace p_rechner
