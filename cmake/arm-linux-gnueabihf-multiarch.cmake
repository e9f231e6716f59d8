# The whole program, window included, for 32-bit ARM Linux (Debian's armhf,
# ARMv7 with hardware floating point) against Debian's armhf Qt, run under
# qemu-arm: cmake --preset armhf-window (tools/test-cross-window.sh armhf
# runs the whole tier).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(RECHNER_CROSS_TRIPLE arm-linux-gnueabihf)
set(RECHNER_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
