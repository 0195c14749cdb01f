#!/usr/bin/env bash
# Builds everything and runs every test: once normally, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, the arm64 build under qemu,
# the Windows build under wine, then the fuzz targets briefly.
# Every package it needs is installed first, so that sudo asks at most once,
# at the start. The builds that only compile (arm64, Windows, sanitizers,
# fuzzing) run in the background, niced, while the native tests run: those
# mostly wait on their callers' lines and terminals. At the end, also when a
# stage fails, it prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs=build-logs
mkdir -p "$logs"
rm -f "$logs/background.times"

started=$SECONDS
stage=
stage_start=$SECONDS
timings=()
finish_stage() {
  [ -n "$stage" ] && timings+=("$(printf '%6d s  %s' $((SECONDS - stage_start)) "$stage")")
  stage=
}
begin() {
  finish_stage
  stage=$1
  stage_start=$SECONDS
  echo "=== $1" >&2
}
summary() {
  local status=$?
  # A failure in front ends the builds behind it (their own process group).
  [ -z "${background:-}" ] || kill -- -"$background" 2>/dev/null || true
  finish_stage
  [ -f "$logs/background.times" ] && mapfile -t -O ${#timings[@]} timings <"$logs/background.times"
  echo "=== stage times" >&2
  printf '%s\n' "${timings[@]}" >&2
  printf '%6d s  in all%s\n' $((SECONDS - started)) "$( ((status == 0)) || echo ", failed")" >&2
  exit $status
}
trap summary EXIT

# Runs a step of the background chain with its output in its log, its time beside it.
background_step() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "=== $name (background)" >>"$logs/background.log"
  "$@" >>"$logs/background.log" 2>&1 || status=$?
  printf '%6d s  %s (in the background)\n' $((SECONDS - start)) "$name" >>"$logs/background.times"
  return $status
}
other_builds() {
  renice -n 10 -p "$BASHPID" >/dev/null  # the tests in front keep their pace
  background_step "arm64 build" tools/test-arm64.sh --build-only &&
    background_step "Windows build" tools/test-windows.sh --build-only &&
    background_step "sanitizer build" build_sanitized &&
    background_step "fuzz build" tools/fuzz.sh --build-only
}
build_sanitized() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DJP_SANITIZE=ON -DJP_TESTS=ON >/dev/null
  cmake --build build-asan -j"$jobs"
}
# Runs ctest in a build directory (more options after it) and lists the
# tests it skipped with their reasons, whether it passed or not.
run_ctest() {
  local dir=$1 junit=$PWD/$logs/$1-tests.xml status=0
  shift
  rm -f "$junit"
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j"$jobs" --output-junit "$junit" "$@") || status=$?
  tools/skipped-tests.py "$junit"
  return $status
}

begin dependencies
tools/install-deps.sh

begin "native build"
# Whatever configured this directory before (tools/demo.sh turns the tests
# off), the tests are built and run, and a run that finds none fails.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJP_TESTS=ON >/dev/null
cmake --build build -j"$jobs"

: >"$logs/background.log"
set -m  # the background builds in a process group of their own
other_builds &
background=$!
set +m

begin "native tests"
run_ctest build
begin "native tests as a user"
tools/test-as-user.sh build  # the same tests without root: one that needs it must skip itself

# The Debian package from that build: installed, played with and removed (as root).
begin "Debian package"
deb=$(JP_PACKAGE_BUILD_DIR=build tools/package.sh)
tools/package-test.sh "$deb"

begin "waiting for the background builds"
status=0
wait "$background" || status=$?
background=
if ((status != 0)); then
  echo "a background build failed; the end of $logs/background.log:" >&2
  tail -n 80 "$logs/background.log" >&2
  exit 1
fi

begin "arm64 tests and package"
tools/test-arm64.sh  # the Raspberry Pi build and package, its tests under qemu
begin "Windows compile check"
tools/check-windows-compile.sh  # everything above host/ compiles with MinGW-w64
begin "Windows tests"
tools/test-windows.sh  # the Windows build, its tests under wine

begin "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 run_ctest build-asan -LE slow

begin fuzzing
tools/fuzz.sh

# The dependency check once more: everything the run needed is still there,
# counted as the next run will count it (with arm64 a foreign architecture now).
begin "dependency check again"
left=$(tools/install-deps.sh --missing)
if [ -n "$left" ]; then
  echo "the next run would install again:" $left >&2
  exit 1
fi
