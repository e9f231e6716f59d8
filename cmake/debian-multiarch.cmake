# Cross-compiles the whole program, window included, against Debian's own
# libraries for the target, installed beside the machine's own through
# multiarch (dpkg --add-architecture ARCH; qt6-base-dev:ARCH). The target's
# Qt lives in /usr/lib/TRIPLE; Qt's build tools (moc, rcc, uic) are the
# machine's own, from its qt6-base-dev-tools. Included by the toolchain file
# of each architecture, which sets
#   CMAKE_SYSTEM_PROCESSOR   the target's processor
#   RECHNER_CROSS_TRIPLE     the GNU triple of Debian's cross packages and
#                            of the target's multiarch directories
#   RECHNER_QEMU_NAME        the user-mode emulator, qemu-<name>
# tools/test-cross-window.sh installs what is missing and runs the tier.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${RECHNER_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${RECHNER_CROSS_TRIPLE}-g++)
# Libraries and packages are searched in the target's multiarch directories
# (/usr/lib/TRIPLE and its cmake/); the machine's own libraries, in
# /usr/lib/x86_64-linux-gnu, are never looked at.
set(CMAKE_LIBRARY_ARCHITECTURE ${RECHNER_CROSS_TRIPLE})

# pkg-config (which Qt's CMake files use for some of their dependencies)
# reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${RECHNER_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Qt 6 needs to be told where the build machine's Qt is, for its tools and
# their CMake files (Qt6CoreTools and the like, from the machine's own
# qt6-base-dev).
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                OUTPUT_VARIABLE RECHNER_BUILD_MULTIARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${RECHNER_BUILD_MULTIARCH}/cmake CACHE PATH
    "The CMake files of the build machine's Qt")

# The target's dynamic loader and libraries are where the multiarch packages
# put them (/lib/ld-linux-aarch64.so.1 or /lib/ld-linux-armhf.so.3,
# /usr/lib/TRIPLE), so QEMU finds them as the program names them, without a
# prefix of its own.
find_program(RECHNER_QEMU ${RECHNER_QEMU_NAME} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RECHNER_QEMU})
