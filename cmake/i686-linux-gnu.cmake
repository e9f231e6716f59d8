# 32-bit x86 (Debian's i386), under qemu-i386: cmake --preset i386
# (tools/test-cross.sh i386 runs the tier). Debian's i686 cross compiler
# rather than g++-multilib, which cannot be installed beside the other
# cross compilers.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RECHNER_CROSS_TRIPLE i686-linux-gnu)
set(RECHNER_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
