# Cross-build for 32-bit ARM with hard floating point (armhf) on a Debian
# x86-64 machine: Debian's cross compiler, the armhf libraries installed
# beside the native ones through multiarch (/usr/lib/arm-linux-gnueabihf),
# and the host's Qt tools (moc, rcc, uic), which run here.
#
# Test programs run under qemu-user; there is no binfmt registration, so
# ctest starts them through CMAKE_CROSSCOMPILING_EMULATOR, and tests that
# start one of our programs as a child prepend the same command.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# Libraries and packages only from the armhf side; programs from the host.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

find_program(KOLVANE_QEMU_ARM NAMES qemu-arm-static qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KOLVANE_QEMU_ARM})
