#!/usr/bin/env bash
# Every manual page renders without a warning from groff or mandoc.
# Usage: man_lint.sh MAN_DIR
set -uo pipefail
for tool in groff mandoc; do
  command -v "$tool" >/dev/null || { echo "man lint: $tool is missing (tools/install-deps.sh)"; exit 77; }
done
status=0
for page in "$1"/*.6; do
  complaints=$( { groff -ww -z -man "$page"; mandoc -T lint "$page"; } 2>&1)
  if [ -n "$complaints" ]; then
    echo "$complaints"
    status=1
  fi
done
exit $status
