#!/usr/bin/env bash
# Installs what the arm64 cross build, its tests under emulation and its
# package need: Debian's cross toolchain, the arm64 libraries through
# multiarch, and qemu's user-mode emulator (no binfmt_misc registration).
set -euo pipefail
"$(dirname "$0")/install-deps.sh" --arm64

# libgcrypt's -dev package cannot be installed for two architectures at once,
# and the native build needs the build machine's. Its arm64 headers, static
# libraries and pkg-config files (with libgpg-error's) are unpacked into
# build-deps-arm64/ instead, which cmake/aarch64-linux-gnu.cmake searches.
deps=$(cd "$(dirname "$0")/.." && pwd)/build-deps-arm64
crypto=(libgcrypt20-dev:arm64 libgpg-error-dev:arm64)
versions=$(apt-cache show --no-all-versions "${crypto[@]}" | grep '^Version:')
if [ "$(cat "$deps/versions" 2>/dev/null)" != "$versions" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get download -q -o APT::Sandbox::User="$(id -un)" "${crypto[@]}" >/dev/null)
  rm -rf "$deps"
  for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$deps"; done
  pc=$deps/usr/lib/aarch64-linux-gnu/pkgconfig
  sed -i "s|^prefix=.*|prefix=$deps/usr|" "$pc/libgcrypt.pc" "$pc/gpg-error.pc"
  # gpg-error.h is arm64's own, in the multiarch include folder.
  sed -i 's|^Cflags:.*|Cflags: -I${includedir}/aarch64-linux-gnu|' "$pc/gpg-error.pc"
  echo "$versions" >"$deps/versions"
fi
