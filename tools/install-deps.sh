#!/usr/bin/env bash
# Installs the Debian packages that are missing: with --build only those the
# programs need to build and run (the demo), otherwise those and everything
# the tests need.
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev libgcrypt20-dev)
if [ "${1:-}" != --build ]; then
  packages+=(libgtest-dev libgmock-dev tmux faketime clang libclang-rt-14-dev python3)
  packages+=(strace valgrind)  # the benchmarks count system calls and instructions
  packages+=(chromium)  # jpscores' page is checked in a real headless browser
  packages+=(binkd)  # the mailer in jpleague's end-to-end test
  packages+=(dpkg-dev file groff-base mandoc man-db lintian)  # the Debian package and its checks
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
((${#missing[@]})) || exit 0
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
"${SUDO[@]}" apt-get update -qq
# Through env: sudo resets the environment, and a package's question would
# otherwise wait for an answer nobody gives.
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
# binkd's package starts its daemon and turns it on at boot; the tests run
# their own on loopback, so a mailer this script brought stays off.
if [[ " ${missing[*]} " == *" binkd "* ]]; then
  if [ -d /run/systemd/system ]; then
    "${SUDO[@]}" systemctl disable --now binkd.service >/dev/null 2>&1 || true
  elif [ -x /etc/init.d/binkd ]; then
    "${SUDO[@]}" /etc/init.d/binkd stop >/dev/null 2>&1 || true
    "${SUDO[@]}" update-rc.d binkd disable >/dev/null 2>&1 || true
  fi
  echo "install-deps: binkd was installed for the tests; its service is stopped and off at boot" >&2
fi
