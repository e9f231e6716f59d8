#include "p_rechner/info_options.h"

#include <cstdio>
#include <cstring>

#include "p_rechner/p_rechner_texts.h"

namespace p_rechner {
namespace {

constexpr char kVersion[] = "p_rechner (Taschenrechner) " RECHNER_VERSION "\n";

// Writes the text and reports a failed write, as to a full disk or a closed
// pipe, on standard error with exit code 1.
int print(const char* text, const char* more = "") {
  if (std::fputs(text, stdout) >= 0 && std::fputs(more, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fputs(kWriteError, stderr);
  return 1;
}

}  // namespace

std::optional<int> answer_info_option(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) return print(kUsage);
    if (std::strcmp(arg, "--version") == 0) return print(kVersion, kLicence);
  }
  return std::nullopt;
}

}  // namespace p_rechner
