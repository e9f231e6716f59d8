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
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <libintl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "calc/errors.h"
#include "calc/float_unit.h"
#include "calc/separator.h"
#include "calc/standard_streams.h"
#include "cli/batch.h"
#include "cli/batch_stream.h"
#include "cli/cli_texts.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitIo = 3;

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
  say(std::string(cli::kProgramPrefix) + what + ": " + std::strerror(error) + "\n");
  return kExitIo;
}

// Why the command line cannot be run, then the usage.
int usage_error(std::string_view why) {
  say(std::string(cli::kProgramPrefix).append(why) + "\n");
  say(cli::kUsage);
  return kExitUsage;
}

int print(std::string_view text) {
  if (!write_all(STDOUT_FILENO, text)) return io_failure(cli::kWriteFailed, errno);
  return 0;
}

std::string shown(std::string_view text) { return "'" + cli::escape_field(text) + "'"; }

int run_batch() {
  const cli::BatchStreamResult r = cli::answer_batch_stream(STDIN_FILENO, STDOUT_FILENO);
  switch (r.kind) {
    case cli::BatchStreamResult::kEnd: return 0;
    case cli::BatchStreamResult::kReadFailed: return io_failure(cli::kReadFailed, r.error);
    case cli::BatchStreamResult::kWriteFailed: break;
  }
  return io_failure(cli::kWriteFailed, r.error);
}

// Whether the operands between the first and the last are what a shell puts
// in place of an unquoted * in the working directory: the names of its
// entries, each once, those starting with a full stop left out (or, where
// the shell is told to match them, all but "." and ".."). The shell sorts
// them by its collation; they are compared as sets. An operator that is no
// file name, and a directory that cannot be read, are no expansion.
bool looks_like_expanded_star(const std::vector<std::string_view>& operands) {
  if (operands.size() < 3) return false;
  std::vector<std::string_view> middle(operands.begin() + 1, operands.end() - 1);
  std::sort(middle.begin(), middle.end());
  DIR* const directory = ::opendir(".");
  if (directory == nullptr) return false;
  std::vector<std::string> visible;
  std::vector<std::string> all;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    all.emplace_back(name);
    if (name[0] != '.') visible.emplace_back(name);
  }
  ::closedir(directory);
  const auto same = [&middle](std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    return std::equal(middle.begin(), middle.end(), names.begin(), names.end());
  };
  return same(visible) || same(all);
}

// A command line that is not OPERAND1 OPERATOR OPERAND2: why, then the usage.
int wrong_operands(const std::vector<std::string_view>& operands) {
  if (looks_like_expanded_star(operands)) return usage_error(cli::kStarExpanded);
  if (operands.size() != 3) return usage_error(cli::kThreeArgumentsExpected);
  return usage_error(std::string(cli::kUnknownOperator) + shown(operands[1]));
}

int run_single(std::string_view a, char op, std::string_view b) {
  const cli::Outcome outcome = cli::calculate(a, op, b);
  switch (outcome.kind) {
    case cli::Outcome::kOk: return print(outcome.text + "\n");
    case cli::Outcome::kRefused:
      say(outcome.text + "\n");
      return kExitFailed;
    case cli::Outcome::kError: break;
  }
  // The message quotes an operand, which may hold a terminal's commands.
  say(cli::escape_field(calc::with_full_stop(outcome.text)) + "\n");
  return kExitFailed;
}

struct LongOption {
  std::string_view name;
  bool takes_value;
};
constexpr LongOption kLongOptions[] = {{"batch", false}, {"help", false}, {"separator", true}, {"version", false}};

// The option `name` names, whole or as an unambiguous abbreviation; how
// many it could name (0, 1, or more when ambiguous).
std::pair<const LongOption*, int> find_long_option(std::string_view name) {
  const LongOption* option = nullptr;
  int matches = 0;
  for (const LongOption& candidate : kLongOptions) {
    if (candidate.name == name) return {&candidate, 1};
    if (candidate.name.substr(0, name.size()) == name) {
      option = &candidate;
      ++matches;
    }
  }
  return {option, matches};
}

// Takes --separator's value as the decimal separator; an exit code when it
// cannot serve.
std::optional<int> use_separator(std::string_view value) {
  if (value.size() != 1) return usage_error(std::string(cli::kSeparatorNotOneCharacter) + shown(value));
  if (!calc::usable_separator(static_cast<unsigned char>(value[0]))) {
    return usage_error(shown(value).append(cli::kSeparatorUnusable));
  }
  calc::set_decimal_separator(value[0]);
  return std::nullopt;
}

// What the command line asks for.
struct Request {
  bool batch = false;
  bool separator_given = false;
  std::vector<std::string_view> operands;
};

// Reads the command line into `request`. An exit code when the program ends
// here: --help, --version, or a usage error.
std::optional<int> read_command_line(int argc, char** argv, Request& request) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_done || arg.size() < 2 || arg[0] != '-' || (arg[1] != '-' && arg != "-h")) {
      request.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "-h") return print(cli::kUsage);

    const std::string_view body = arg.substr(2);
    const std::size_t equals = body.find('=');
    const auto [option, matches] = find_long_option(body.substr(0, equals));
    if (matches == 0) return usage_error(std::string(cli::kUnknownOption) + shown(arg));
    if (matches > 1) return usage_error(std::string(cli::kAmbiguousOption) + shown(arg));
    if (!option->takes_value && equals != std::string_view::npos) {
      return usage_error(std::string(cli::kTakesNoValueBefore).append(option->name).append(cli::kTakesNoValueAfter));
    }
    if (option->name == "help") return print(cli::kUsage);
    if (option->name == "version") return print("rechner_cli (Taschenrechner) " RECHNER_VERSION "\n");
    if (option->name == "batch") {
      request.batch = true;
      continue;
    }
    // --separator Z or --separator=Z
    if (equals == std::string_view::npos && i + 1 >= argc) return usage_error(cli::kSeparatorMissing);
    const std::string_view value = equals != std::string_view::npos ? body.substr(equals + 1) : argv[++i];
    if (const std::optional<int> refused = use_separator(value)) return refused;
    request.separator_given = true;
  }
  return std::nullopt;
}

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

  Request request;
  if (const std::optional<int> done = read_command_line(argc, argv, request)) return *done;
  if (!request.separator_given && !refused_locale_separator.empty()) {
    say(std::string(cli::kProgramPrefix) + refused_locale_separator + "\n");
  }
  if (request.batch) {
    if (!request.operands.empty()) return usage_error(cli::kBatchTakesNoOperands);
    return run_batch();
  }
  const std::vector<std::string_view>& operands = request.operands;
  if (operands.size() != 3 || !cli::is_operator(operands[1])) return wrong_operands(operands);
  return run_single(operands[0], operands[1][0], operands[2]);
}
