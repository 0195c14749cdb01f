#!/usr/bin/env bash
# The arm64 build (a Raspberry Pi's), cross-built once in build-arm64: its unit
# and end-to-end tests under qemu's user-mode emulator, then its Debian package,
# checked to be arm64 throughout, by lintian, and by running each packaged
# program under the emulator. Prints how long each step took.
# --build-only: only the build (the test command makes it in the background).
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
[ "${1:-}" = --build-only ] && build_only=true
tools/install-deps-arm64.sh
jobs=$(nproc)
dir=build-arm64
emulator=qemu-aarch64
fail() { echo "arm64: $*" >&2; exit 1; }
step_start=$SECONDS
took() { echo "arm64: $1 took $((SECONDS - step_start)) s"; step_start=$SECONDS; }

cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJP_TESTS=ON >/dev/null
cmake --build "$dir" -j"$jobs"
took build
$build_only && exit 0

# Tests that cannot run under qemu-user, each with the reason:
# - JpsetupInit.MakesADoorDirectoryTheNodesShareAndTheDoorPlaysIn and
#   JpsetupInit.TheExampleDropFilePlaysACallersVisitFromATerminal: the door
#   directory's start script runs the program jpsetup linked there by itself;
#   an arm64 program run that way needs binfmt_misc, which CI cannot register.
# - LineLimits.AFloodOfTelnetCommandsThatIsNeverReadStaysBoundedAndTheSpinIsKept
#   and LineLimits.TypingWhileTheCharsetQuestionWaitsIsBounded: they bound the
#   door's peak resident memory, which under qemu-user is the emulator's own,
#   grown by its translation cache as new code runs.
native_only='^(JpsetupInit\.(MakesADoorDirectoryTheNodesShareAndTheDoorPlaysIn|TheExampleDropFilePlaysACallersVisitFromATerminal)'
native_only+='|LineLimits\.(AFloodOfTelnetCommandsThatIsNeverReadStaysBoundedAndTheSpinIsKept|TypingWhileTheCharsetQuestionWaitsIsBounded))$'
status=0
(cd "$dir" && ctest --output-on-failure --no-tests=error -j"$jobs" -E "$native_only" --output-junit tests.xml) ||
  status=$?
tools/skipped-tests.py "$dir/tests.xml"
((status == 0)) || exit $status
took "tests under $emulator"

# A Pi 5 runs 16K pages and some arm64 kernels 64K: every loadable segment of
# the static programs must be aligned for the largest.
for program in jackpotr jpsetup jpwatch jpleague jpscores; do
  aligns=$(readelf -lW "$dir/$program" | awk '$1 == "LOAD" { print $NF }' | sort -u)
  [ -n "$aligns" ] || fail "$program has no loadable segment"
  for align in $aligns; do
    (( align >= 0x10000 )) || fail "$program has a segment aligned to $align, less than 64K"
  done
done

deb=$(JP_PACKAGE_BUILD_DIR=$dir tools/package.sh --arch arm64)
took package
tools/package-check-arch.sh "$deb" arm64 "$emulator"
took "package checks"
