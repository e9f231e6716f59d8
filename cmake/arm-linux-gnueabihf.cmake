# 32-bit ARM with hardware floating point (Debian's armhf, ARMv7), under
# qemu-arm: cmake --preset armhf (tools/test-cross.sh armhf runs the tier).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(RECHNER_CROSS_TRIPLE arm-linux-gnueabihf)
set(RECHNER_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
