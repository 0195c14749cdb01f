#!/usr/bin/env bash
# Installs the Debian packages that are missing, all with one apt-get run, so
# that sudo asks at most once:
#   --build    only what the programs need to build and run (the demo)
#   --package  that and what the Debian package is made with
#   --arm64    what the arm64 cross build, its tests under qemu and its package need
#              (registers arm64 as a foreign architecture of dpkg)
#   --mingw    the MinGW-w64 compiler and libraries (the Windows compile check)
#   --windows  those and what the Windows build's tests under wine need
#   (none)     everything the test command needs: the native tests, --arm64 and --windows
# --missing lists what would be installed, one package a line, and installs
# nothing (exit status 0 either way).
# A package counts as installed in this machine's architecture (or as one for
# every architecture); NAME:ARCH asks for another's. A plain `dpkg -s NAME` is
# ambiguous once the arm64 build has installed NAME:arm64 beside it. A package
# that an installed one provides counts too: a Node.js from outside Debian
# brings its own npm and conflicts with Debian's.
set -euo pipefail
set_name=all
only_list=false
for arg in "$@"; do
  case $arg in
    --build|--package|--arm64|--mingw|--windows) set_name=${arg#--} ;;
    --missing) only_list=true ;;
    *) echo "usage: tools/install-deps.sh [--build|--package|--arm64|--mingw|--windows] [--missing]" >&2; exit 2 ;;
  esac
done

build=(cmake g++ make pkg-config libncurses-dev libgcrypt20-dev)
package=(dpkg-dev file)  # CPack's dependencies come from dpkg-shlibdeps
tests=(libgtest-dev libgmock-dev tmux faketime clang libclang-rt-14-dev python3)
tests+=(strace valgrind)  # the benchmarks count system calls and instructions
tests+=(chromium)  # jpscores' page is checked in a real headless browser
tests+=(nodejs npm)  # npm fetches axe-core, the accessibility rules run on that page
tests+=(binkd)  # the mailer in jpleague's end-to-end test
tests+=(rsh-client putty-tools)  # real rlogin clients (netkit's rlogin, plink) play through jpserve
tests+=(dpkg-dev file groff-base mandoc man-db lintian)  # the Debian package and its checks
# The test binaries are linked dynamically: under the emulator they load arm64's
# C++ runtime from multiarch, beside the C library the -dev packages bring.
arm64=(crossbuild-essential-arm64 qemu-user cmake make pkg-config dpkg-dev file lintian python3 tmux faketime
       libncurses-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libstdc++6:arm64)
mingw=(g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev)
windows=("${mingw[@]}" wine64 binkd)
windows+=(mandoc bsdextrautils file python3)  # the archive: manual pages as text, its check

case $set_name in
  build) wanted=("${build[@]}") ;;
  package) wanted=("${build[@]}" "${package[@]}") ;;
  arm64) wanted=("${arm64[@]}") ;;
  mingw) wanted=("${mingw[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  all) wanted=("${build[@]}" "${tests[@]}" "${arm64[@]}" "${windows[@]}") ;;
esac

native=$(dpkg --print-architecture)
# Every installed package as NAME:ARCH, one a line ("all" for arch-independent
# ones), and each name it provides with its architecture.
installed=$(dpkg-query -W -f='${db:Status-Status} ${Package}:${Architecture} ${Provides}\n' 2>/dev/null |
  awk '$1 == "installed" {
    print $2
    arch = $2; sub(/.*:/, "", arch)
    provides = $0; sub(/^[^ ]+ [^ ]+ */, "", provides); gsub(/\([^)]*\)/, "", provides); gsub(/,/, " ", provides)
    n = split(provides, names, " ")
    for (i = 1; i <= n; i++) print names[i] ":" arch
  }')
is_installed() {
  case $1 in
    *:*) grep -qxF "$1" <<<"$installed" ;;
    *) grep -qxF "$1:$native" <<<"$installed" || grep -qxF "$1:all" <<<"$installed" ;;
  esac
}
missing=()
for p in "${wanted[@]}"; do
  is_installed "$p" || [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
done
needs_arm64=false
if [[ " ${wanted[*]} " == *":arm64 "* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  needs_arm64=true
fi

if $only_list; then
  $needs_arm64 && echo "(dpkg --add-architecture arm64)"
  ((${#missing[@]})) && printf '%s\n' "${missing[@]}"
  exit 0
fi
((${#missing[@]})) || exit 0
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}" >&2
# dpkg keeps arm64 registered afterwards: the arm64 packages stay installed.
$needs_arm64 && "${SUDO[@]}" dpkg --add-architecture arm64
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
