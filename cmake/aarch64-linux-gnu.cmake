# Cross build for 64-bit ARM (a Raspberry Pi under 64-bit Raspberry Pi OS or
# Debian arm64) with Debian's cross toolchain and the arm64 libraries installed
# through multiarch (tools/install-deps-arm64.sh installs both):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Test binaries, and the programs the tests start, run under qemu's user-mode
# emulator; that needs no binfmt_misc registration.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Multiarch keeps the arm64 libraries beside the host's, not in a sysroot:
# the library architecture points find_library and find_package at arm64's
# folders, and pkg-config's own search would find the host's .pc files first.
# libgcrypt's arm64 files are unpacked beside the tree (see the script above).
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_CURRENT_LIST_DIR}/../build-deps-arm64/usr/lib/aarch64-linux-gnu/pkgconfig:\
/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

find_program(JP_QEMU_AARCH64 qemu-aarch64)
if(JP_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${JP_QEMU_AARCH64}")
endif()
