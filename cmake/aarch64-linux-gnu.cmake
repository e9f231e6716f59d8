# 64-bit ARM (Debian's arm64), under qemu-aarch64:
#   cmake --preset aarch64       (tools/test-aarch64.sh runs the whole tier)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(RECHNER_CROSS_TRIPLE aarch64-linux-gnu)
set(RECHNER_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
