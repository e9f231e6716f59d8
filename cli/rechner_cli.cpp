// rechner_cli: the calculator's arithmetic from the command line, through the
// same commands and rules as the window.
//
//   rechner_cli [--separator Z] A OP B    one calculation
//   rechner_cli [--separator Z] --batch   one answer per line of standard input
//
// Options may stand anywhere and are written as GNU programs write them
// (--separator Z or --separator=Z, unambiguous abbreviations, -- ends them),
// with one difference: an argument starting with a single minus is an
// operand, not an option, so that "rechner_cli -5 + -2" works. -h is the one
// short option.
#include <cerrno>
#include <clocale>
#include <libintl.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "batch.h"
#include "batch_stream.h"
#include "errors.h"
#include "float_unit.h"
#include "separator.h"
#include "standard_streams.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitIo = 3;

constexpr std::string_view kUsage =
    "Aufruf: rechner_cli [--separator Z] OPERAND1 OPERATOR OPERAND2\n"
    "        rechner_cli [--separator Z] --batch\n"
    "        rechner_cli -h | --help | --version\n"
    "OPERATOR ist eines von + - * /. Z ist das Dezimaltrennzeichen (ein Zeichen);\n"
    "ohne --separator gilt das der Spracheinstellung (LC_ALL, LC_NUMERIC, LANG).\n"
    "--batch beantwortet jede Zeile der Standardeingabe (OPERAND1 TAB OPERATOR TAB\n"
    "OPERAND2) mit einer Zeile: ok, error, refused oder invalid (siehe man rechner_cli).\n";

// Writes all of `text`; false with errno set when a write fails.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Diagnostics go to standard error; when even that fails there is no one
// left to tell, and the exit status still says it.
void say(std::string_view text) { (void)write_all(STDERR_FILENO, text); }

int io_failure(const char* what, int error) {
  say(std::string("rechner_cli: ") + what + ": " + std::strerror(error) + "\n");
  return kExitIo;
}

int usage_error(std::string_view why) {
  if (!why.empty()) say(std::string("rechner_cli: ").append(why) + "\n");
  say(kUsage);
  return kExitUsage;
}

int print(std::string_view text) {
  if (!write_all(STDOUT_FILENO, text)) return io_failure("Schreiben der Standardausgabe fehlgeschlagen", errno);
  return 0;
}

std::string shown(std::string_view text) { return "'" + cli::escape_field(text) + "'"; }

int run_batch() {
  const cli::BatchStreamResult r = cli::answer_batch_stream(STDIN_FILENO, STDOUT_FILENO);
  switch (r.kind) {
    case cli::BatchStreamResult::kEnd: return 0;
    case cli::BatchStreamResult::kReadFailed:
      return io_failure("Lesen der Standardeingabe fehlgeschlagen", r.error);
    case cli::BatchStreamResult::kWriteFailed: break;
  }
  return io_failure("Schreiben der Standardausgabe fehlgeschlagen", r.error);
}

int run_single(std::string_view a, std::string_view op, std::string_view b) {
  if (op.size() != 1 || std::string_view("+-*/").find(op[0]) == std::string_view::npos) {
    return usage_error("unbekannter Operator " + shown(op));
  }
  const cli::Outcome outcome = cli::calculate(a, op[0], b);
  switch (outcome.kind) {
    case cli::Outcome::kOk: return print(outcome.text + "\n");
    case cli::Outcome::kRefused:
      say(outcome.text + "\n");
      return kExitFailed;
    case cli::Outcome::kError: break;
  }
  // The message quotes an operand, which may hold a terminal's commands.
  say(cli::escape_field(calc::error_box_text(outcome.text)) + "\n");
  return kExitFailed;
}

struct LongOption {
  std::string_view name;
  bool takes_value;
};
constexpr LongOption kLongOptions[] = {{"batch", false}, {"help", false}, {"separator", true}, {"version", false}};

}  // namespace

int main(int argc, char** argv) {
  calc::hold_standard_streams();
  // Only the texts of system errors follow the user's language; numbers keep
  // the rules of the calculator's own separator setting.
  std::setlocale(LC_MESSAGES, "");
  // The character type stays "C", under which the C library would write the
  // texts' umlauts as '?'; they are written in UTF-8, as the terminal reads.
  bind_textdomain_codeset("libc", "UTF-8");
  calc::fp_reset();
  const std::string refused_locale_separator = calc::reload_format_settings();

  bool batch = false;
  bool separator_given = false;
  bool options_done = false;
  std::vector<std::string_view> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_done || arg.size() < 2 || arg[0] != '-' || (arg[1] != '-' && arg != "-h")) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "-h") return print(kUsage);

    const std::string_view body = arg.substr(2);
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const LongOption* option = nullptr;
    int matches = 0;
    for (const LongOption& candidate : kLongOptions) {
      if (candidate.name == name) {
        option = &candidate;
        matches = 1;
        break;
      }
      if (candidate.name.substr(0, name.size()) == name) {
        option = &candidate;
        ++matches;
      }
    }
    if (matches == 0) return usage_error("unbekannte Option " + shown(arg));
    if (matches > 1) return usage_error("mehrdeutige Option " + shown(arg));
    if (!option->takes_value && equals != std::string_view::npos) {
      return usage_error("die Option --" + std::string(option->name) + " nimmt keinen Wert");
    }
    if (option->name == "help") return print(kUsage);
    if (option->name == "version") return print("rechner_cli (Taschenrechner) " RECHNER_VERSION "\n");
    if (option->name == "batch") {
      batch = true;
      continue;
    }
    // --separator
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = body.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return usage_error("die Option --separator braucht ein Zeichen");
    }
    if (value.size() != 1) return usage_error("--separator braucht genau ein Zeichen, nicht " + shown(value));
    if (!calc::usable_separator(static_cast<unsigned char>(value[0]))) {
      return usage_error(shown(value) +
                         " taugt nicht als Dezimaltrennzeichen (keine Ziffer, kein Vorzeichen, kein E oder e,"
                         " kein Leer- oder Steuerzeichen, nur ASCII)");
    }
    calc::set_decimal_separator(value[0]);
    separator_given = true;
  }
  if (!separator_given && !refused_locale_separator.empty()) say("rechner_cli: " + refused_locale_separator + "\n");

  if (batch) {
    if (!operands.empty()) return usage_error("--batch nimmt keine Operanden");
    return run_batch();
  }
  if (operands.size() != 3) return usage_error("");
  return run_single(operands[0], operands[1], operands[2]);
}
