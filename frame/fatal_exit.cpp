#include "fatal_exit.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>

#include "frame_texts.h"

namespace frame {
namespace {

const char* g_program_name = "";
std::terminate_handler g_default_terminate = nullptr;

// C libraries end the process with abort() when an allocation fails (GLib,
// under Qt's event loop, does so with its own English line), and some go on
// with the null pointer they got and crash (seen under Qt 6.8 on Debian 13,
// with the address space limited to 102,000 kB). An abort or a crash with the
// address space used up is taken for that and said in German; any other
// keeps its default action and its core dump. Only calls that are safe in a
// signal handler.
void on_fatal_signal(int signal_number) {
  if (address_space_exhausted()) {
    for (const char* part : {g_program_name, ": ", kOutOfMemory, ": ", kAllocationRefused, "\n"}) {
      [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, part, std::strlen(part));
    }
    ::_exit(1);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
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
  struct sigaction action{};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int signal_number : {SIGABRT, SIGSEGV, SIGBUS}) ::sigaction(signal_number, &action, nullptr);
}

bool address_space_exhausted() {
  constexpr std::size_t kProbe = std::size_t{64} << 20;
  void* probe = ::mmap(nullptr, kProbe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return true;
  ::munmap(probe, kProbe);
  return false;
}

void cannot_go_on(const char* reason) {
  std::fprintf(stderr, "%s: %s\n", g_program_name, reason);
  std::_Exit(1);
}

void out_of_memory(const char* what_failed) {
  std::fprintf(stderr, "%s: %s: %s\n", g_program_name, kOutOfMemory, what_failed);
  std::_Exit(1);
}

}  // namespace frame
