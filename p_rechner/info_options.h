// p_rechner --help and --version: answered on standard output before Qt
// starts, so that neither opens a window nor needs a display.
#pragma once

#include <optional>

namespace p_rechner {

// Returns the exit code when the command line asks for the usage (-h,
// --help) or the version (--version), after printing it; returns nothing
// otherwise, and the program starts as usual with Qt's own options. Only
// the arguments before a "--" count. Exit code 1 means the text could not
// be written.
std::optional<int> answer_info_option(int argc, char* argv[]);

}  // namespace p_rechner
