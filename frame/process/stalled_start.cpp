/*
 * A detached thread samples the processor time of watch_start()'s caller about once a second and
 * calls back when it stands still. The clock and callback are plain globals, so they must be set
 * before that thread is created. start_over() only sets a flag, which the watcher sees after its
 * current sleep.
 */
#include "frame/process/stalled_start.h"

#include <pthread.h>
#include <time.h>

#include <atomic>

namespace frame {
namespace {

std::atomic<bool> g_watching = false;
std::atomic<bool> g_over = false;
clockid_t g_main_clock{};
void (*g_on_stall)() = nullptr;

// Enough for the few calls below; the default of several megabytes would
// take its share of a tight address space.
constexpr std::size_t kWatchStack = 64 * 1024;

long long cpu_nanoseconds() {
  timespec now{};
  if (::clock_gettime(g_main_clock, &now) != 0) return -1;
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void* watch(void*) {
  long long last = cpu_nanoseconds();
  unsigned still_seconds = 0;
  while (!g_over) {
    const timespec second{1, 0};
    ::nanosleep(&second, nullptr);
    if (g_over) break;
    const long long now = cpu_nanoseconds();
    // Any change starts the count again: four equal readings in a row give 1, 2, 3 and trigger the
    // call.
    still_seconds = now == last ? still_seconds + 1 : 0;
    last = now;
    if (still_seconds >= kStallSeconds) {
      g_on_stall();
      still_seconds = 0;
    }
  }
  return nullptr;
}

}  // namespace

bool watch_start(void (*on_stall)()) {
  if (g_watching.exchange(true)) return true;
  // Must run on the watched thread; inside watch() it would give the watcher's own clock.
  if (::pthread_getcpuclockid(::pthread_self(), &g_main_clock) != 0) return false;
  g_on_stall = on_stall;
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, kWatchStack);
  ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = ::pthread_create(&thread, &attributes, watch, nullptr) == 0;
  ::pthread_attr_destroy(&attributes);
  if (started) ::pthread_setname_np(thread, "start watch");
  return started;
}

void start_over() { g_over = true; }

}  // namespace frame
