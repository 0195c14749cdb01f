# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, which std::thread and std::mutex need):
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
# host/win32/ is the system's half of host/; every program and test binary is
# linked statically, so the .exe files need no DLL beside them.
# tools/test-windows.sh builds there and runs the tests under wine;
# tools/check-windows-compile.sh checks the shared sources with this compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# MinGW's headers and libraries (libgcrypt-mingw-w64-dev among them) live in
# their own root; programs of the build machine are used as they are.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/x86_64-w64-mingw32/lib/pkgconfig")

# Test binaries run under wine where it is installed (Debian's wine64 keeps
# its loader in /usr/lib/wine; the wine package only adds a wrapper).
find_program(JP_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(JP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${JP_WINE}")
endif()
