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
    "OPERATOR ist eines von + - * /; das * in der Shell quotieren: '*'.\n"
    "Z ist das Dezimaltrennzeichen (ein Zeichen); ohne --separator gilt das der\n"
    "Spracheinstellung (LC_ALL, LC_NUMERIC, LANG).\n"
    "--batch beantwortet jede Zeile der Standardeingabe (OPERAND1 OPERATOR OPERAND2,\n"
    "getrennt durch TAB oder, in einer Zeile ohne TAB, durch Leerzeichen) mit einer\n"
    "Zeile: ok, error, refused oder invalid (siehe man rechner_cli), etwa\n"
    "  echo '12,5 * 4' | rechner_cli --batch --separator ,\n";

// What a diagnostic starts with.
inline constexpr std::string_view kProgramPrefix = "rechner_cli: ";

// A failed read or write; the system's reason follows.
inline constexpr char kWriteFailed[] = "Schreiben der Standardausgabe fehlgeschlagen";
inline constexpr char kReadFailed[] = "Lesen der Standardeingabe fehlgeschlagen";

// Usage errors. A command line of other than three operands:
inline constexpr std::string_view kThreeArgumentsExpected =
    "drei Argumente erwartet: ZAHL OPERATOR ZAHL, getrennt durch Leerzeichen";
// Operands that are what a shell makes of an unquoted *: the names in the
// working directory in its place.
inline constexpr std::string_view kStarExpanded =
    "die Shell hat das * durch die Dateinamen des Verzeichnisses ersetzt;"
    " den Operator in Anführungszeichen schreiben: '*'";
// The quoted operator, option or value follows.
inline constexpr std::string_view kUnknownOperator = "unbekannter Operator ";
inline constexpr std::string_view kUnknownOption = "unbekannte Option ";
inline constexpr std::string_view kAmbiguousOption = "mehrdeutige Option ";
inline constexpr std::string_view kSeparatorNotOneCharacter = "--separator braucht genau ein Zeichen, nicht ";
// The option's name stands between the two parts.
inline constexpr std::string_view kTakesNoValueBefore = "die Option --";
inline constexpr std::string_view kTakesNoValueAfter = " nimmt keinen Wert";
// The quoted value comes first.
inline constexpr std::string_view kSeparatorUnusable =
    " taugt nicht als Dezimaltrennzeichen (keine Ziffer, keines von + - * /, kein E oder e,"
    " kein Leer- oder Steuerzeichen, nur ASCII)";
inline constexpr std::string_view kSeparatorMissing = "die Option --separator braucht ein Zeichen";
inline constexpr std::string_view kBatchTakesNoOperands = "--batch nimmt keine Operanden";

// The batch mode's reasons for an "invalid" answer.
inline constexpr std::string_view kBatchFieldsExpected =
    "drei Felder erwartet: ZAHL OPERATOR ZAHL, getrennt durch TAB oder Leerzeichen";
inline constexpr std::string_view kBatchUnknownOperator = "unbekannter Operator, erlaubt sind + - * /";
inline constexpr std::string_view kBatchMalformedEscape = "fehlerhafte Maskierung mit \\ in einem Operanden";
inline constexpr std::string_view kBatchLineTooLong = "Zeile länger als 4194304 Bytes";

}  // namespace cli
