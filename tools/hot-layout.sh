#!/usr/bin/env bash
# Writes cmake/hot_layout.ld again: traces a visit of the door as it is built
# now (valgrind's lackey, through bench_door_bench layout-trace) and ranks
# what its wake-ups touch (tools/hot-layout.py). Run it after changing what a
# key, a wait or a spin runs through, then check the figures of
# bench_door_bench key-echo and bench_line_bench beside the old ones.
#   tools/hot-layout.sh [build-dir]      (default build; a native static build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
trace=$(mktemp /tmp/jplayout.XXXXXX.trace)
trap 'rm -f "$trace"' EXIT
cmake --build "$build" -j"$(nproc)" --target jackpotr bench_door_bench
"$build"/bench/bench_door_bench layout-trace "$trace"
python3 tools/hot-layout.py "$build"/jackpotr.map "$trace" > cmake/hot_layout.ld.new
mv cmake/hot_layout.ld.new cmake/hot_layout.ld
cmake --build "$build" -j"$(nproc)" --target jackpotr
