# Cross-compiles for 64-bit ARM Linux with Debian's cross toolchain
# (g++-aarch64-linux-gnu) and runs the results under user-mode QEMU, so that
# ctest and gtest_discover_tests work on an x86-64 machine.
#
#   cmake --preset aarch64       (tools/test-aarch64.sh runs the whole tier)
#
# GoogleTest has to be built for aarch64 too: Debian ships it only as
# sources, which the preset builds along (RECHNER_GTEST_SOURCE_DIR).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(RECHNER_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${RECHNER_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${RECHNER_CROSS_TRIPLE}-g++)

# The target's C library and libstdc++ as Debian's cross packages install them.
set(RECHNER_CROSS_ROOT /usr/${RECHNER_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${RECHNER_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test command and test discovery run through the emulator; -L points
# it at the target's dynamic loader and shared libraries.
find_program(RECHNER_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RECHNER_QEMU_AARCH64} -L ${RECHNER_CROSS_ROOT})
