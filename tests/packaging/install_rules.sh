#!/usr/bin/env bash
# cmake --install into a prefix with a blank in it, under a DESTDIR, twice
# (the second over the first): exactly the programs, the compressed manual
# pages and the documentation arrive with the modes a system's files have
# whatever the umask, and the installed programs run; and the default prefix
# is /usr.
# Usage: install_rules.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="/opt/jackpotter test"
root="$scratch/stage dir"

fail() { echo "install rules: $*" >&2; exit 1; }

# Under a umask that would let the group write: the install still gives
# 0755 folders and programs, 0644 pages and documents.
for round in first again; do
  (umask 002 && DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >/dev/null) ||
    fail "the $round install failed"
done

top="$root$prefix"
expected=$(
  cd "$top"
  for program in games/*; do
    cmp -s "$program" "$build/$(basename "$program")" || fail "$program is not the program built"
    [ -x "$program" ] || fail "$program is not executable"
    echo "$program"
  done
  for page in "$source"/man/*.6; do echo "share/man/man6/$(basename "$page").gz"; done
  [ ! -e games/jpscores ] || echo share/doc/jackpotr/JPSCORES.md
  [ ! -e games/jpserve ] || echo lib/systemd/system/jpserve.service
  printf '%s\n' share/doc/jackpotr/INSTALL.md share/doc/jackpotr/HALL_OF_FAME.md share/doc/jackpotr/copyright \
    share/doc/jackpotr/examples/door/README share/doc/jackpotr/examples/door/run-jackpotr.sh \
    share/doc/jackpotr/examples/door/install-xtrn.ini share/doc/jackpotr/examples/door/door32.sys \
    share/doc/jackpotr/examples/door/logrotate share/doc/jackpotr/examples/serve/JPSERVE.CFG \
    share/doc/jackpotr/examples/serve/jackpotter-session share/doc/jackpotr/examples/serve/jackpotter-hosted.js \
    share/doc/jackpotr/examples/serve/jackpotter-hosted.sh
)
installed=$(cd "$top" && find . -type f -o -type l | sed 's|^\./||')
[ "$(sort <<<"$installed")" = "$(sort <<<"$expected")" ] ||
  fail "installed files differ from the expected:"$'\n'"$(diff <(sort <<<"$expected") <(sort <<<"$installed"))"
[ "$(find "$root" -mindepth 1 -maxdepth 1)" = "$root/opt" ] || fail "files outside the prefix"
for program in jackpotr jpsetup; do
  [ -f "$top/games/$program" ] || fail "$program is not installed"
done

for page in "$source"/man/*.6; do
  gz="$top/share/man/man6/$(basename "$page").gz"
  gzip -dc "$gz" | cmp -s - "$page" || fail "$gz does not hold $page"
  # -n: no name or time stamp, so the same page always gives the same bytes.
  [ "$(od -An -tx1 -j4 -N4 "$gz" | tr -d ' ')" = 00000000 ] || fail "$gz carries a time stamp"
done

# What is installed under DESTDIR $1 with other modes than folders $2,
# programs 755 and the rest 644, as "mode path" lines.
wrong_modes() {
  find "$1" -type d ! -perm "$2" -printf '%m %p\n'
  find "$1$prefix/games" -type f ! -perm 755 -printf '%m %p\n'
  find "$1$prefix/share" "$1$prefix/lib" -type f ! -perm 644 -printf '%m %p\n'
}
wrong=$(wrong_modes "$root" 755)
[ -z "$wrong" ] || fail "installed with the wrong modes under umask 002:"$'\n'"$wrong"
# A narrower umask narrows the folders it creates, never the files' modes.
(umask 077 && DESTDIR="$scratch/narrow" cmake --install "$build" --prefix "$prefix" >/dev/null) ||
  fail "the install under umask 077 failed"
wrong=$(wrong_modes "$scratch/narrow" 700)
[ -z "$wrong" ] || fail "installed with the wrong modes under umask 077:"$'\n'"$wrong"

# A cross build's program runs under the emulator its tests run under.
${JP_EMULATOR-} "$top/games/jackpotr" --version | grep -qx 'jackpotr 2\.5a.*' || fail "the installed jackpotr does not run"

# Without a prefix, a fresh build tree installs where a Debian system keeps games.
# A cross build's fresh tree is a cross build too: the host's libraries may be missing.
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake -S "$source" -B "$scratch/fresh" -DJP_TESTS=OFF ${toolchain:+"-DCMAKE_TOOLCHAIN_FILE=$toolchain"} >/dev/null
default=$(cmake -N -L "$scratch/fresh" | sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p')
[ "$default" = /usr ] || fail "the default prefix is '$default', not /usr"
