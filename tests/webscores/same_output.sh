#!/bin/sh
# jpscores on the fixture's score file gives the JSON and the page kept
# beside it, byte for byte, on standard output and through -o, and leaves the
# score file alone: the same on every system it is built for (the Windows
# build runs this under wine).
# usage: same_output.sh FIXTURE_DIR JPSCORES
# A page changed on purpose: run the Linux jpscores in a copy of FIXTURE_DIR
# with "json -o expected.json" and "html -o expected.html", and keep those.
set -eu
fixtures=$1
jpscores=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$fixtures/JACKPOTR.SCO" "$dir/"
cd "$dir"
for kind in json html; do
  "$jpscores" "$kind" >"stdout.$kind"
  cmp "stdout.$kind" "$fixtures/expected.$kind"
  "$jpscores" "$kind" -o "file.$kind"
  cmp "file.$kind" "$fixtures/expected.$kind"
done
cmp JACKPOTR.SCO "$fixtures/JACKPOTR.SCO"
echo "jpscores: the same JSON and page as expected"
