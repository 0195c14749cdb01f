#!/usr/bin/env bash
# Puts axe-core's axe.min.js (the accessibility rules the scoreboard page's
# test runs in the browser) into DIR. The package comes from the npm registry
# through npm, at a pinned version, and its tarball must match the pinned
# digest before anything in it runs; the checked tarball stays in a cache, so
# a second run fetches nothing.
# usage: tools/axe-core.sh DIR
# Exit status 77: npm is not installed (tools/install-deps.sh installs it).
set -euo pipefail
version=4.14.1
sha512=1477dafa598d8d065f273d6af302aa203c02e83131707b7fa648cd41bd3d6b734f8c22a0dab86ee6a6f64b8afbe804b214d36db85a2826965edfb3a0b9d546b5
dest=$1
cache=${JP_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/jackpotter}
tarball=$cache/axe-core-$version.tgz

checked() { [ -f "$tarball" ] && echo "$sha512  $tarball" | sha512sum --check --status; }

if ! checked; then
  if ! command -v npm >/dev/null; then
    echo "npm is not installed (tools/install-deps.sh installs it)" >&2
    exit 77
  fi
  mkdir -p "$cache"
  fetch=$(mktemp -d "$cache/fetch.XXXXXX")
  trap 'rm -rf "$fetch"' EXIT
  (cd "$fetch" && npm pack "axe-core@$version" --ignore-scripts --silent --pack-destination . >/dev/null)
  got=$(sha512sum "$fetch/axe-core-$version.tgz" | cut -d' ' -f1)
  if [ "$got" != "$sha512" ]; then
    echo "axe-core $version from npm has the digest $got, not the pinned one" >&2
    exit 1
  fi
  # Renamed into place whole: a run beside this one sees the old tarball or the new.
  mv -f "$fetch/axe-core-$version.tgz" "$tarball"
fi
mkdir -p "$dest"
tar -xzf "$tarball" -C "$dest" --strip-components=1 package/axe.min.js
