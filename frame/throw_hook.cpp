// The throw hook behind last_throw_site(). Kept apart, with no header that
// throws: the compiler declares the run time's throw entry by itself, with a
// signature of its own, as soon as a file compiles a throw.
#include <dlfcn.h>

namespace std {
class type_info;
}

namespace {
thread_local const void* g_throw_site = nullptr;
}  // namespace

// Interposes the C++ run time's throw entry: notes the caller's address and
// hands the exception on unchanged.
extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  using Throw = void (*)(void*, std::type_info*, void (*)(void*));
  static const Throw next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  g_throw_site = __builtin_return_address(0);
  next(object, type, destroy);
  __builtin_unreachable();
}

namespace frame {

const void* last_throw_site() noexcept { return g_throw_site; }

}  // namespace frame
