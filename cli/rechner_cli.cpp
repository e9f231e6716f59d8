// rechner_cli: the calculator's arithmetic from the command line, through the
// same commands and rules as the window.
//
//   rechner_cli [--separator C] A OP B    one calculation
//   rechner_cli [--separator C] --batch   one answer per line of standard input
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "batch.h"
#include "errors.h"
#include "float_unit.h"
#include "separator.h"

namespace {

constexpr int kExitUsage = 2;

int usage() {
  std::cerr << "Aufruf: rechner_cli [--separator Z] OPERAND1 OPERATOR OPERAND2\n"
               "        rechner_cli [--separator Z] --batch\n"
               "OPERATOR ist eines von + - * /. Z ist das Dezimaltrennzeichen (ein Zeichen);\n"
               "ohne --separator gilt das der Spracheinstellung (LC_ALL, LC_NUMERIC, LANG).\n";
  return kExitUsage;
}

int run_batch() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << calc::answer_batch_line(line) << '\n' << std::flush;
  }
  return 0;
}

int run_single(std::string_view a, std::string_view op, std::string_view b) {
  if (op.size() != 1 || std::string_view("+-*/").find(op[0]) == std::string_view::npos) return usage();
  const calc::Outcome outcome = calc::calculate(a, op[0], b);
  switch (outcome.kind) {
    case calc::Outcome::kOk:
      std::cout << outcome.text << '\n';
      return 0;
    case calc::Outcome::kRefused:
      std::cerr << outcome.text << '\n';
      return 1;
    case calc::Outcome::kError:
      break;
  }
  std::cerr << calc::error_box_text(outcome.text) << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  calc::fp_reset();
  calc::reload_format_settings();

  int i = 1;
  if (i < argc && std::string_view(argv[i]) == "--separator") {
    if (i + 1 >= argc || std::string_view(argv[i + 1]).size() != 1) return usage();
    calc::set_decimal_separator(argv[i + 1][0]);
    i += 2;
  }
  const int rest = argc - i;
  if (rest == 1 && std::string_view(argv[i]) == "--batch") return run_batch();
  if (rest == 3) return run_single(argv[i], argv[i + 1], argv[i + 2]);
  return usage();
}
