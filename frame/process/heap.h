// The C library's heap, tuned so that memory a large text took goes back to
// the system once the text is gone.
#pragma once

namespace frame {

// A pasted megabyte passes through buffers of tens of megabytes (its text,
// its layout, the edit's undo steps). glibc's allocator raises the size it
// serves from its own heap to the largest block freed so far, and keeps the
// heap's freed pages: after one such paste the program would hold on to
// tens of megabytes it no longer uses, more after each new pattern of
// blocks. From here on blocks from 256 KiB up always get pages of their own,
// returned when freed. An explicit setting in the environment wins.
void return_large_blocks();

// Gives the heap's freed pages back to the system.
void trim_heap();

}  // namespace frame
