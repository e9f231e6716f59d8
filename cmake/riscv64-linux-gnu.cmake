# 64-bit RISC-V (Debian's riscv64), under qemu-riscv64: cmake --preset
# riscv64 (tools/test-cross.sh riscv64 runs the tier).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(RECHNER_CROSS_TRIPLE riscv64-linux-gnu)
set(RECHNER_QEMU_NAME qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
