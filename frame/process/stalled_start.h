// Notices a start that stands still: the main thread blocked for good inside
// a library, where nothing returns to the program to be told.
//
// With the address space nearly used up, the X library can lose a reply it
// has no memory to hold (its event thread read it from the socket and then
// failed to allocate it); the main thread, waiting for that reply, then
// waits on the socket for ever, and no message, signal or return value says
// so. Only another thread can see it: the main thread uses no processor time
// at all while its start is not over. watch_start() starts that thread.
#pragma once

namespace frame {

// How long the main thread may use no processor time at all during the
// start before `on_stall` is asked: far longer than any one wait of a sound
// start on a busy machine (for its X server, its session bus), and well
// within the time a user waits for a window.
inline constexpr unsigned kStallSeconds = 3;

// Watches the calling thread (the main thread) until start_over(): whenever
// it has used no processor time for kStallSeconds, calls `on_stall` on the
// watching thread, which decides (it may end the process; if it returns,
// the watch goes on). The watching thread allocates nothing and has a small
// stack of its own, so that the watch itself barely changes how much memory
// the start needs. Returns false when the thread cannot be started; the
// start then goes on unwatched. Only one watch; later calls do nothing.
bool watch_start(void (*on_stall)());

// The start is over (the main window drew its first frame, or the start
// failed and shows why): the watch ends. A main thread waiting in its message
// loop from here on is idle, not stalled.
void start_over();

}  // namespace frame
