# Cross-compiles the core, the companion and their tests with one of
# Debian's cross toolchains (g++-TRIPLE) and runs the results under
# user-mode QEMU, so that ctest and gtest_discover_tests work on the build
# machine. Included by the toolchain file of each architecture, which sets
#   CMAKE_SYSTEM_PROCESSOR   the target's processor
#   RECHNER_CROSS_TRIPLE     the GNU triple of Debian's cross packages
#   RECHNER_QEMU_NAME        the user-mode emulator, qemu-<name>
# GoogleTest has to be built for the target too: Debian ships it only as
# sources, which the presets build along (RECHNER_GTEST_SOURCE_DIR).
# tools/test-cross.sh installs what is missing and runs the tier.
set(CMAKE_SYSTEM_NAME Linux)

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
find_program(RECHNER_QEMU ${RECHNER_QEMU_NAME} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RECHNER_QEMU} -L ${RECHNER_CROSS_ROOT})
