// Notes where every failure is thrown, for the last-resort box. Kept apart,
// with no header that throws: the compiler declares the run time's throw
// entry by itself, with a signature of its own, as soon as a file compiles a
// throw. Linked into the program alone, so that no library reroutes the
// throws of whoever links it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "p_rechner/p_rechner_texts.h"

namespace std {
class type_info;
}

// From throw_site.h, which cannot be included here: it pulls in Qt headers
// that compile throws.
namespace frame {
void note_throw_site(const void* address) noexcept;
}

namespace {

using Throw = void (*)(void*, std::type_info*, void (*)(void*));

// The run time's own throw entry. Without it no failure can be raised at all:
// the program says so and stops rather than jump to nowhere.
Throw runtime_throw() {
  static const Throw next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  if (next == nullptr) {
    constexpr auto& kMessage = p_rechner::kNoThrowEntry;
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::abort();
  }
  return next;
}

}  // namespace

// Interposes the C++ run time's throw entry: notes the caller's address and
// hands the exception on unchanged.
extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  frame::note_throw_site(__builtin_return_address(0));
  runtime_throw()(object, type, destroy);
  __builtin_unreachable();
}
