# Cross-compiles the whole program, window included, for 64-bit ARM Linux
# against Debian's own arm64 libraries, installed beside the machine's own
# through multiarch (dpkg --add-architecture arm64; qt6-base-dev:arm64). The
# arm64 Qt lives in /usr/lib/aarch64-linux-gnu; Qt's build tools (moc, rcc,
# uic) are the machine's own, from the amd64 qt6-base-dev-tools.
#
#   cmake --preset aarch64-window   (tools/test-aarch64.sh runs the whole tier)
#
# Programs the build runs itself, and the tests, run under user-mode QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(RECHNER_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${RECHNER_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${RECHNER_CROSS_TRIPLE}-g++)
# Libraries and packages are searched in the target's multiarch directories
# (/usr/lib/aarch64-linux-gnu and its cmake/); the machine's own amd64
# libraries, in /usr/lib/x86_64-linux-gnu, are never looked at.
set(CMAKE_LIBRARY_ARCHITECTURE ${RECHNER_CROSS_TRIPLE})

# pkg-config (which Qt's CMake files use for some of their dependencies)
# reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${RECHNER_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Qt 6 needs to be told where the build machine's Qt is, for its tools and
# their CMake files (Qt6CoreTools and the like, from the amd64
# qt6-base-dev).
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                OUTPUT_VARIABLE RECHNER_BUILD_MULTIARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${RECHNER_BUILD_MULTIARCH}/cmake CACHE PATH
    "The CMake files of the build machine's Qt")

# The target's dynamic loader and libraries are where the multiarch packages
# put them (/lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu), so QEMU
# finds them as the program names them, without a prefix of its own.
find_program(RECHNER_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RECHNER_QEMU_AARCH64})
