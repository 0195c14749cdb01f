#!/usr/bin/env bash
# Builds the Debian package and prints its path. JP_PACKAGE_REVISION sets the
# Debian revision (default 1); JP_PACKAGE_BUILD_DIR the build directory
# (default build-package, or build-package-ARCH for another architecture; the
# test commands reuse their own builds).
# Usage: tools/package.sh [--arch ARCH]   ARCH: this machine's (the default) or arm64
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(dpkg --print-architecture 2>/dev/null || echo amd64)
arch=$native
while (($#)); do
  case $1 in
    --arch) [ $# -ge 2 ] || { echo "package: --arch needs an architecture" >&2; exit 2; }; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    *) echo "usage: tools/package.sh [--arch ARCH]" >&2; exit 2 ;;
  esac
done
# The package's folders must be 0755 whatever the builder's umask: mkdir narrows
# the mode CMake asks for, CPack's staging folders included.
umask 022
cross=()
if [ "$arch" = "$native" ]; then
  tools/install-deps.sh --package >&2
  dir=${JP_PACKAGE_BUILD_DIR:-build-package}
elif [ "$arch" = arm64 ]; then
  tools/install-deps-arm64.sh >&2
  cross=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
  dir=${JP_PACKAGE_BUILD_DIR:-build-package-$arch}
else
  echo "package: no cross build for $arch (only arm64)" >&2
  exit 2
fi
cmake -S . -B "$dir" "${cross[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DJP_PACKAGE_REVISION="${JP_PACKAGE_REVISION:-1}" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target package_files >&2
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >&2)
# A build folder configured for another architecture makes a package named for it.
ls "$PWD/$dir"/*_"$arch".deb
