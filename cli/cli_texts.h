// Everything rechner_cli says to its user, in German, in one place. The
// calculations' own messages are the core's (errors.h); a message that
// quotes the user's text gets the quote from its caller, escaped.
#pragma once

#include <string_view>

namespace cli {

inline constexpr std::string_view kUsage =
    "Aufruf: rechner_cli [--separator Z] OPERAND1 OPERATOR OPERAND2\n"
    "        rechner_cli [--separator Z] --batch\n"
    "        rechner_cli -h | --help | --version\n"
    "OPERATOR ist eines von + - * /. Z ist das Dezimaltrennzeichen (ein Zeichen);\n"
    "ohne --separator gilt das der Spracheinstellung (LC_ALL, LC_NUMERIC, LANG).\n"
    "--batch beantwortet jede Zeile der Standardeingabe (OPERAND1 TAB OPERATOR TAB\n"
    "OPERAND2) mit einer Zeile: ok, error, refused oder invalid (siehe man rechner_cli).\n";

// What a diagnostic starts with.
inline constexpr std::string_view kProgramPrefix = "rechner_cli: ";

// A failed read or write; the system's reason follows.
inline constexpr char kWriteFailed[] = "Schreiben der Standardausgabe fehlgeschlagen";
inline constexpr char kReadFailed[] = "Lesen der Standardeingabe fehlgeschlagen";

// Usage errors; the quoted operator, option or value follows.
inline constexpr std::string_view kUnknownOperator = "unbekannter Operator ";
inline constexpr std::string_view kUnknownOption = "unbekannte Option ";
inline constexpr std::string_view kAmbiguousOption = "mehrdeutige Option ";
inline constexpr std::string_view kSeparatorNotOneCharacter = "--separator braucht genau ein Zeichen, nicht ";
// The option's name stands between the two parts.
inline constexpr std::string_view kTakesNoValueBefore = "die Option --";
inline constexpr std::string_view kTakesNoValueAfter = " nimmt keinen Wert";
// The quoted value comes first.
inline constexpr std::string_view kSeparatorUnusable =
    " taugt nicht als Dezimaltrennzeichen (keine Ziffer, kein Vorzeichen, kein E oder e,"
    " kein Leer- oder Steuerzeichen, nur ASCII)";
inline constexpr std::string_view kSeparatorMissing = "die Option --separator braucht ein Zeichen";
inline constexpr std::string_view kBatchTakesNoOperands = "--batch nimmt keine Operanden";

}  // namespace cli
