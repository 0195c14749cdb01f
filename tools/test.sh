#!/usr/bin/env bash
# Builds everything and runs every test: once normally, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)

# Whatever configured these directories before (tools/demo.sh turns the tests
# off), the tests are built and run, and a run that finds none fails.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJP_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure --no-tests=error -j"$jobs")
tools/test-as-user.sh build  # the same tests without root: one that needs it must skip itself

# The Debian package from that build: installed, played with and removed (as root).
deb=$(JP_PACKAGE_BUILD_DIR=build tools/package.sh)
tools/package-test.sh "$deb"
tools/test-arm64.sh  # the Raspberry Pi build and package, its tests under qemu
tools/check-windows-compile.sh  # everything above host/ compiles with MinGW-w64
tools/test-windows.sh  # the Windows build, its tests under wine

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DJP_SANITIZE=ON -DJP_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --no-tests=error -j"$jobs" -LE slow)

if [ -x tools/fuzz.sh ]; then tools/fuzz.sh; fi
