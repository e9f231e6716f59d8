# The whole program, window included, for 64-bit ARM Linux against Debian's
# arm64 Qt, run under qemu-aarch64: cmake --preset aarch64-window
# (tools/test-aarch64.sh runs the whole tier).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(RECHNER_CROSS_TRIPLE aarch64-linux-gnu)
set(RECHNER_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
