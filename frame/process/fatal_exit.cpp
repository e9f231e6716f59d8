#include "frame/process/fatal_exit.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>

#include "frame/process/process_texts.h"

namespace frame {
namespace {

const char* g_program_name = "";
std::terminate_handler g_default_terminate = nullptr;

// Only write(), so that a signal handler may call it.
void write_line(std::initializer_list<const char*> parts) {
  for (const char* part : parts) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, part, std::strlen(part));
  }
}

// Every failure to allocate that no one catches ends here: on the main
// thread before or after the window's guarded building, on a thread of Qt's
// or of a library's, or through a function that may not throw. Nothing can
// be shown with too little memory, so the program says why and ends; any
// other failure keeps the C++ library's way.
[[noreturn]] void on_terminate() {
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      out_of_memory(kAllocationRefused);
    } catch (...) {
    }
  }
  if (g_default_terminate != nullptr) g_default_terminate();
  std::abort();
}

}  // namespace

void end_when_memory_runs_out(const char* program_path) {
  if (program_path != nullptr) {
    const char* slash = std::strrchr(program_path, '/');
    g_program_name = slash != nullptr ? slash + 1 : program_path;
  }
  const std::terminate_handler previous = std::set_terminate(on_terminate);
  if (previous != on_terminate) g_default_terminate = previous;
}

bool address_space_exhausted() {
  constexpr std::size_t kProbe = std::size_t{64} << 20;
  void* probe = ::mmap(nullptr, kProbe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return true;
  ::munmap(probe, kProbe);
  return false;
}

void say_and_exit(const char* reason, int code) {
  write_line({g_program_name, ": ", reason, "\n"});
  ::_exit(code);
}

void cannot_go_on(const char* reason) { say_and_exit(reason, 1); }

void out_of_memory(const char* what_failed) {
  write_line({g_program_name, ": ", kOutOfMemory, ": ", what_failed, "\n"});
  ::_exit(1);
}

}  // namespace frame
