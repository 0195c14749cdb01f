#!/usr/bin/env bash
# Checks a cross-built Debian package without installing it: its control file,
# its file name and every program in it name the same architecture; lintian
# passes it; each program, run under the emulator, tells its version.
# Usage: tools/package-check-arch.sh PACKAGE.deb DEBIAN_ARCH EMULATOR
set -euo pipefail
deb=$(realpath "$1") arch=$2 emulator=$3
fail() { echo "package check: $*" >&2; exit 1; }
# What `file` says of a program built for each architecture.
case $arch in
  arm64) machine='ARM aarch64' ;;
  amd64) machine='x86-64' ;;
  *) fail "no machine name known for $arch" ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

control=$(dpkg-deb -f "$deb" Architecture)
[ "$control" = "$arch" ] || fail "the control file says Architecture: $control, not $arch"
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "jackpotr_${version}_$arch.deb" ] || fail "$(basename "$deb") is not named for $arch"

dpkg-deb -x "$deb" "$work/root"
programs=("$work"/root/usr/games/*)
[ -e "${programs[0]}" ] || fail "no programs in usr/games"
for program in "${programs[@]}"; do
  name=$(basename "$program")
  kind=$(file -b "$program")
  [[ $kind == *"$machine"* ]] || fail "$name is not built for $arch: $kind"
  out=$("$emulator" "$program" --version) || fail "$name --version failed under $emulator"
  [[ $out == "$name ${version%-*} (package $version)" ]] || fail "$name --version says: $out"
  echo "package check: $name: $out"
done

# lintian will not run as root without complaint, nor start in a folder that
# the user it runs as cannot enter.
cp "$deb" "$work/" && chmod 644 "$work/$(basename "$deb")"
as=(); [ "$(id -u)" -eq 0 ] && as=(runuser -u nobody --)
status=0
report=$(cd "$work" && "${as[@]}" lintian --fail-on error,warning "$work/$(basename "$deb")" 2>&1) || status=$?
[ -z "$report" ] || echo "$report"
[ "$status" = 0 ] || fail "lintian has errors or warnings, or did not run (exit status $status)"
echo "package check: $(basename "$deb") is $arch throughout"
