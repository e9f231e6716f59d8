/*
 * Adjusts glibc's allocator; with other C libraries both functions do nothing.
 */
#include "frame/process/heap.h"

#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace frame {

void return_large_blocks() {
#if defined(__GLIBC__)
  if (qEnvironmentVariableIsSet("GLIBC_TUNABLES") || qEnvironmentVariableIsSet("MALLOC_MMAP_THRESHOLD_")) return;
  // Setting this also stops glibc from raising the threshold by itself.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void trim_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace frame
