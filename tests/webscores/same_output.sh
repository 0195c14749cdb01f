#!/bin/sh
# jpscores on the fixture's score file and hall of fame gives the JSON, the
# page and the hall of fame's two bulletins kept beside them, byte for byte,
# on standard output and through -o, and leaves the score file alone: the
# same on every system it is built for (the Windows build runs this under
# wine).
# usage: same_output.sh FIXTURE_DIR JPSCORES
# A page changed on purpose: run the Linux jpscores in a copy of FIXTURE_DIR
# with "json -o expected.json" and "html -o expected.html", and keep those
# (and "hof-ansi -o expected-hof.ans", "hof-text -o expected-hof.asc").
set -eu
fixtures=$1
jpscores=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$fixtures/JACKPOTR.SCO" "$fixtures/JACKPOTR.HOF" "$dir/"
cd "$dir"
for kind in json html; do
  "$jpscores" "$kind" >"stdout.$kind"
  cmp "stdout.$kind" "$fixtures/expected.$kind"
  "$jpscores" "$kind" -o "file.$kind"
  cmp "file.$kind" "$fixtures/expected.$kind"
done
for kind in ans asc; do
  [ "$kind" = ans ] && command=hof-ansi || command=hof-text
  "$jpscores" "$command" >"stdout.$kind"
  cmp "stdout.$kind" "$fixtures/expected-hof.$kind"
  "$jpscores" "$command" -o "file.$kind"
  cmp "file.$kind" "$fixtures/expected-hof.$kind"
done
cmp JACKPOTR.SCO "$fixtures/JACKPOTR.SCO"
cmp JACKPOTR.HOF "$fixtures/JACKPOTR.HOF"
echo "jpscores: the same JSON, page and hall-of-fame bulletins as expected"
