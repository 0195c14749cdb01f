#!/usr/bin/env bash
# tools/install-deps.sh run twice on a machine whose package database is a
# fixture (dpkg, dpkg-query, id, sudo and apt-get are stand-ins that record
# their calls): the first run installs what is missing with one apt-get, as
# the sysop's user through sudo; the second finds nothing missing although
# arm64 is now a foreign architecture and libncurses-dev is installed for
# both, and calls neither sudo nor apt-get. A package that an installed one
# provides (npm, from a Node.js outside Debian) counts as installed.
# Usage: install_deps_check.sh SOURCE_DIR
set -euo pipefail
script=$1/tools/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install-deps check: $*" >&2; exit 1; }

mkdir "$work/bin"
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1"; chmod +x "$work/bin/$1"; }
# The database: lines "STATUS NAME:ARCH PROVIDES", as the script's dpkg-query format asks.
stub dpkg-query 'cat "$JP_DB"'
stub dpkg 'case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$JP_FOREIGN" ;;
  --add-architecture) echo "dpkg $*" >>"$JP_CALLS"; echo "$2" >>"$JP_FOREIGN" ;;
  *) echo "dpkg $*" >>"$JP_CALLS"; exit 2 ;;
esac'
stub id 'echo 1000'
stub sudo 'echo "sudo $*" >>"$JP_CALLS"; exec "$@"'
stub apt-get 'echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >>"$JP_CALLS"'
stub systemctl 'echo "systemctl $*" >>"$JP_CALLS"'
export JP_DB=$work/db JP_FOREIGN=$work/foreign JP_CALLS=$work/calls
: >"$JP_DB"
: >"$JP_FOREIGN"
: >"$JP_CALLS"
run() { PATH="$work/bin:$PATH" DEBIAN_FRONTEND= "$script" "$@"; }

# An empty machine: everything is listed, arm64 first, and nothing is called.
run --missing >"$work/wanted"
[ "$(head -n 1 "$work/wanted")" = "(dpkg --add-architecture arm64)" ] || fail "arm64's registration not listed first"
grep -qx 'libncurses-dev' "$work/wanted" || fail "libncurses-dev not listed"
grep -qx 'libncurses-dev:arm64' "$work/wanted" || fail "libncurses-dev:arm64 not listed"
[ "$(sort "$work/wanted" | uniq -d)" = "" ] || fail "a package listed twice: $(sort "$work/wanted" | uniq -d)"
[ ! -s "$JP_CALLS" ] || fail "--missing called: $(cat "$JP_CALLS")"

# Installed for this machine, arch-independent, or for arm64; lintian only as
# the configuration files a removal left, libgtest-dev not for arm64 yet; npm
# as what nodejs provides, beside a name with a version.
grep -qx npm "$work/wanted" || fail "npm not listed"
tail -n +2 "$work/wanted" | while read -r p; do
  case $p in
    lintian) echo "config-files $p:all" ;;
    npm) ;;
    nodejs) echo "installed nodejs:amd64 nodejs-doc (= 20.1), npm" ;;
    libgtest-dev:arm64) ;;
    *:*) echo "installed $p" ;;
    crossbuild-essential-arm64) echo "installed $p:all" ;;
    *) echo "installed $p:amd64" ;;
  esac
done >"$JP_DB"
run --missing >"$work/listed"
[ "$(cat "$work/listed")" = "$(printf '(dpkg --add-architecture arm64)\nlintian\nlibgtest-dev:arm64')" ] ||
  fail "the first run would install: $(cat "$work/listed")"

# The first run: the architecture, one update and one install, through sudo,
# with the front end set where sudo's reset environment keeps it.
run
expected="sudo dpkg --add-architecture arm64
dpkg --add-architecture arm64
sudo apt-get update -qq
apt-get DEBIAN_FRONTEND= update -qq
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian libgtest-dev:arm64
apt-get DEBIAN_FRONTEND=noninteractive install -y -qq --no-install-recommends lintian libgtest-dev:arm64"
[ "$(cat "$JP_CALLS")" = "$expected" ] || fail "the first run called:
$(cat "$JP_CALLS")"

# What apt-get installed, libncurses-dev for arm64 beside amd64's included.
sed -i 's/^config-files lintian:all$/installed lintian:all/' "$JP_DB"
echo "installed libgtest-dev:arm64" >>"$JP_DB"
grep -qx 'installed libncurses-dev:arm64' "$JP_DB" || fail "the fixture lacks libncurses-dev:arm64"
: >"$JP_CALLS"
for set in "" --build --package --arm64 --mingw --windows; do
  run $set --missing >"$work/listed"
  [ ! -s "$work/listed" ] || fail "the second check ${set:-(all)} would install: $(cat "$work/listed")"
  run $set
done
[ ! -s "$JP_CALLS" ] || fail "the second run called: $(cat "$JP_CALLS")"
echo "install-deps check: the second run finds nothing missing and calls no sudo"
