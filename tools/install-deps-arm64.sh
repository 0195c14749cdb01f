#!/usr/bin/env bash
# Installs what the arm64 cross build, its tests under emulation and its
# package need: Debian's cross toolchain, the arm64 libraries through
# multiarch, and qemu's user-mode emulator (no binfmt_misc registration).
set -euo pipefail
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi
packages=(crossbuild-essential-arm64 qemu-user cmake make pkg-config dpkg-dev file lintian python3 tmux faketime
          libncurses-dev:arm64 libtelnet-dev:arm64 zlib1g-dev:arm64 libsodium-dev:arm64
          libgtest-dev:arm64 libgmock-dev:arm64)
# The test binaries are linked dynamically: under the emulator they load arm64's
# C++ runtime from multiarch, beside the C library the -dev packages bring.
packages+=(libstdc++6:arm64)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
