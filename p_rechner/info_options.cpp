#include "info_options.h"

#include <cstdio>
#include <cstring>

namespace p_rechner {
namespace {

constexpr char kUsage[] =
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

constexpr char kVersion[] =
    "p_rechner (Taschenrechner) " RECHNER_VERSION "\n"
    "Lizenz GPLv3+: GNU GPL Version 3 oder neuer <https://gnu.org/licenses/gpl.html>.\n"
    "Dies ist freie Software: Sie dürfen sie ändern und weitergeben.\n"
    "Es gibt KEINE GARANTIE, soweit das Gesetz es zulässt.\n";

// Writes the text and reports a failed write, as to a full disk or a closed
// pipe, on standard error with exit code 1.
int print(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fputs("p_rechner: Schreibfehler auf der Standardausgabe\n", stderr);
  return 1;
}

}  // namespace

std::optional<int> answer_info_option(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) return print(kUsage);
    if (std::strcmp(arg, "--version") == 0) return print(kVersion);
  }
  return std::nullopt;
}

}  // namespace p_rechner
