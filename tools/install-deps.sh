#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libtelnet-dev zlib1g-dev
          tmux faketime clang libclang-rt-14-dev python3)
packages+=(chromium)  # jpscores' page is checked in a real headless browser
packages+=(libsodium-dev binkd)  # jpleague's signatures; the mailer in its end-to-end test
packages+=(dpkg-dev file groff-base mandoc man-db lintian)  # the Debian package and its checks
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
