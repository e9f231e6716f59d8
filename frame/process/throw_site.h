// Where a failure was raised, for the last-resort box.
//
// A C++ exception carries no address of its own. A program that wants its
// last-resort box to say where a failure arose notes, for every throw on the
// thread, the code address the throw came from (a hook in front of the C++
// run time's throw entry does that); the box reads the latest one.
#pragma once

#include <QString>

#include <cstdint>

namespace frame {

// The return address of the most recent throw on this thread, or nullptr
// when none was noted.
const void* last_throw_site() noexcept;
void note_throw_site(const void* address) noexcept;

struct CodeLocation {
  QString module;        // file name of the module, without its directory
  std::uintptr_t offset;  // address minus the module's load address
};

// The module holding `address` and the address's offset into it. An address
// in no known module gives the program file's name and the address itself.
CodeLocation locate_code(const void* address);

}  // namespace frame
