#!/usr/bin/env bash
# Runs the unit and end-to-end tests of a build once more as a user without
# privileges (the one who called sudo, else nobody), so that a test that
# passes only as root shows. For root only: another user's own run was it.
# Usage: tools/test-as-user.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || exit 0
user=${SUDO_USER:-nobody}
[ "$user" != root ] || user=nobody
# A clone in a private home (/root is 0700) would hide the tree from the user:
# let others pass through (search, not list) each folder above it for the run.
opened=()
restore() { local d; for d in "${opened[@]}"; do chmod o-x "$d"; done; }
for top in "$PWD" "$build"; do
  d=$(dirname "$top")
  while [ "$d" != / ]; do
    if ! runuser -u "$user" -- test -x "$d" && [ "$(stat -c %A "$d" | cut -c10)" = - ]; then
      chmod o+x "$d" && opened+=("$d")
    fi
    d=$(dirname "$d")
  done
done
if ! runuser -u "$user" -- test -r "$build/CTestTestfile.cmake" -a -r tests/fixtures/dropfiles/door32.sys; then
  restore
  echo "tests as $user: skipped, $user cannot read $build and $PWD (a clone in a private home?)" >&2
  exit 0
fi
# ctest keeps its logs beside the tests it is given: a folder of the user's
# own that names the (root's, read-only) build.
work=$(mktemp -d /tmp/jp-user-tests.XXXXXX)
trap 'rm -rf "$work"; restore' EXIT
printf 'subdirs("%s")\n' "$build" >"$work/CTestTestfile.cmake"
chown -R "$user" "$work"
echo "tests as $user:" >&2
# The package and install checks write into the build and run as root anyway;
# SHELL: tmux runs its panes with it, and nobody's login shell runs nothing.
status=0
runuser -u "$user" -- env HOME="$work" SHELL=/bin/sh \
  ctest --test-dir "$work" -j"$(nproc)" -LE slow -E '^Packaging\.' --output-on-failure --no-tests=error \
  --output-junit "$work/tests.xml" || status=$?
tools/skipped-tests.py "$work/tests.xml"
exit $status
