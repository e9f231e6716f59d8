// The application title: the name under which the program presents itself
// to the user everywhere except in its main window's own caption.
#pragma once

#include <QString>

namespace frame {

// The title for a program file path: the last component after '/', cut at its
// first full stop, every character after the first in lower case.
//   "/usr/bin/p_rechner"   -> "p_rechner"
//   "/opt/P_RECHNER.EXE"   -> "P_rechner"
//   "/home/a/my.calc.exe"  -> "my"
QString title_from_path(const QString& path);

// The program file's path as the kernel reports it (/proc/self/exe), or an
// empty text when it cannot be read.
QString program_file_path();

}  // namespace frame
