#!/usr/bin/env bash
# Builds the Debian package and prints its path. JP_PACKAGE_REVISION sets the
# Debian revision (default 1); JP_PACKAGE_BUILD_DIR the build directory
# (default build-package; the test command reuses its own build).
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's folders must be 0755 whatever the builder's umask: mkdir narrows
# the mode CMake asks for, CPack's staging folders included.
umask 022
tools/install-deps.sh >&2
dir=${JP_PACKAGE_BUILD_DIR:-build-package}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DJP_PACKAGE_REVISION="${JP_PACKAGE_REVISION:-1}" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target package_files >&2
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >&2)
ls "$PWD/$dir"/*.deb
