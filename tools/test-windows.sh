#!/usr/bin/env bash
# The 64-bit Windows build, cross-built once in build-win64 with MinGW-w64, and
# its tests under wine in a prefix of the build's own: the unit tests, the
# Windows half of host/ in one process (its lines on a socket the test makes),
# whole visits of jackpotr.exe with the caller on standard input and output,
# jpscores.exe's output against the Linux build's, and jpleague.exe in a
# league of three boards carried by binkd. Then every program is checked to
# need no DLL beyond Windows' own (prints the programs' sizes), and the release
# archive is built and checked as a sysop would unpack it.
#
# What wine cannot show, a real Windows machine (64-bit, Windows 10 1511 or
# later) can: unpack the archive there and, in a Command Prompt in its folder,
#     tools\door32-visit.exe --bat example-door\jackpotr.bat jackpotr.exe
# It starts the door as a BBS package does on a telnet caller (an accepted
# socket made inheritable, its handle on DOOR32.SYS line 2, CreateProcess with
# inherited handles; directly and through jackpotr.bat under cmd.exe), plays
# a paced visit with spins and one cut short by a hang-up mid-spin, checks the
# BBS's own recv and send on the socket after the door, and prints PASS or
# FAIL for each step; exit status 0 is a pass. Under wine (the ctest
# Win32Door32.AVisitThroughAnInheritedSocket) it stops where wine does, the
# door refusing the inherited handle as no socket, and the test is skipped
# saying so: not proven under wine.
# --build-only: only the build (the test command makes it in the background).
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
[ "${1:-}" = --build-only ] && build_only=true
dir=build-win64
fail() { echo "windows: $*" >&2; exit 1; }

tools/install-deps.sh --windows
# Debian's wine64 keeps its loader and server beside each other in /usr/lib/wine.
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wine" ] || fail "no wine found"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=Release -DJP_TESTS=ON "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
$build_only && exit 0

# A prefix of our own, made once, quietly: no Mono or Gecko to offer, no
# debug chatter. One server, and the session's own processes, serve every
# test: started here, away from CTest's pipes (a service started by the first
# test would hold that test's output open until the server ends), and
# stopped at the end.
export WINEPREFIX=$PWD/$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -i </dev/null >/dev/null 2>&1 || fail "wineboot could not make $WINEPREFIX"
  "$wineserver" -w
fi
"$wineserver" -p 2>/dev/null || true  # one may run already for this prefix
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1 || fail "wine cannot start its session in $WINEPREFIX"
# A test whose wine process fails to start (no output at all, now and then
# on a loaded machine) or whose COM port wine maps late is run once more; a
# test that fails twice fails the run.
status=0
(cd "$dir" && ctest --output-on-failure --no-tests=error -j"$(nproc)" --repeat until-pass:2 --output-junit tests.xml) ||
  status=$?
tools/skipped-tests.py "$dir/tests.xml"
((status == 0)) || exit $status

# Statically linked: a program that imports a DLL of the toolchain's
# (libstdc++, libgcc, winpthread, libgcrypt) could not start beside the door.
for program in jackpotr jpsetup jpleague jpscores; do
  exe=$dir/$program.exe
  [ -f "$exe" ] || fail "$exe was not built"
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  own=$(echo "$dlls" | grep -v -E '^(kernel32|user32|advapi32|ws2_32|msvcrt|shell32|ntdll|api-ms-win-.*)\.dll$' || true)
  [ -z "$own" ] || fail "$program.exe needs DLLs that do not come with Windows: $own"
  echo "windows: $program.exe $(stat -c %s "$exe") bytes, imports only $(echo $dlls)"
done

# The release archive: its files, CRLF texts, and each program starting from
# it under wine (tools/check-windows-archive.sh).
cmake --build "$dir" --target windows_archive
version=$(sed -n 's/.*kVersionText = "\(.*\)".*/\1/p' common/version.h)
WINE=$wine tools/check-windows-archive.sh "$dir/jackpotr-$version-win64.zip"
echo "windows: what only a real Windows machine proves: unpack $dir/jackpotr-$version-win64.zip there and run" \
  "tools\\door32-visit.exe --bat example-door\\jackpotr.bat jackpotr.exe in its folder"
