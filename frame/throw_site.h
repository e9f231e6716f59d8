// Where a failure was raised, for the last-resort box.
//
// A C++ exception carries no address of its own. The program therefore
// notes, for every throw on the thread, the code address the throw came
// from; the box that reports a failure nobody handled reads the address of
// the latest one.
#pragma once

#include <QString>

#include <cstdint>

namespace frame {

// The return address of the most recent throw on this thread, or nullptr.
const void* last_throw_site() noexcept;

struct CodeLocation {
  QString module;        // file name of the module, without its directory
  std::uintptr_t offset;  // address minus the module's load address
};

// The module holding `address` and the address's offset into it. An address
// in no known module gives the program file's name and the address itself.
CodeLocation locate_code(const void* address);

}  // namespace frame
