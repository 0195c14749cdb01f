#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan) in
# build-fuzz and runs each for a short, bounded time; a crash fails the run.
# FUZZ_SECONDS sets the time per target (default 15). --build-only: only the build.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJP_FUZZ=ON -DJP_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_all
[ "${1:-}" = --build-only ] && exit 0

status=0
for target in build-fuzz/tests/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="build-fuzz/$name-" "$corpus" >"build-fuzz/$name.log" 2>&1; then
    echo "$name failed; the last lines of build-fuzz/$name.log:" >&2
    tail -n 40 "build-fuzz/$name.log" >&2
    status=1
  fi
done
exit $status
