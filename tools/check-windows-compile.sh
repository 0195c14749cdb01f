#!/usr/bin/env bash
# Compiles every source file that every system shares (all but host/posix/,
# host/win32/, tests/, bench/ and tools/, whose programs try one system) for
# 64-bit Windows with the compiler of cmake/x86_64-w64-mingw32.cmake, syntax
# only, warnings as errors: that code must build on any system that host/ has
# an implementation for. Fails naming each file that does not compile.
set -euo pipefail
cd "$(dirname "$0")/.."
toolchain=cmake/x86_64-w64-mingw32.cmake
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER \(.*\))$/\1/p' "$toolchain")
[ -n "$compiler" ] || { echo "windows compile: no compiler named in $toolchain" >&2; exit 1; }

tools/install-deps.sh --mingw

# MinGW has some POSIX headers of its own, so they are looked for by name too;
# a test of the platform is the system's half of host/ as well.
shared=(':!host/posix/' ':!host/win32/' ':!tests/' ':!bench/' ':!tools/')
platform='#\s*include\s*[<"](sys/|unistd\.h|fcntl\.h|termios\.h|poll\.h|dirent\.h|pwd\.h|grp\.h|netinet/|arpa/|windows\.h|winsock|n?curses)|\b_WIN32\b'
if git grep -n -E "$platform" -- '*.cpp' '*.h' "${shared[@]}" >&2; then
  echo "windows compile: the lines above are platform code outside host/posix/ and host/win32/" >&2
  exit 1
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export compiler logs
# Each file alone, as the build compiles it; one log per file.
git ls-files -z '*.cpp' "${shared[@]}" |
  xargs -0 -P"$(nproc)" -I{} sh -c \
    '"$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I. "$1" >"$logs/$(echo "$1" | tr / _).log" 2>&1 ||
     echo "$1" >>"$logs/failed"' sh {}
if [ -s "$logs/failed" ]; then
  while read -r file; do
    echo "windows compile: $file does not compile:" >&2
    cat "$logs/$(echo "$file" | tr / _).log" >&2
  done < <(sort "$logs/failed")
  exit 1
fi
echo "windows compile: $(git ls-files '*.cpp' "${shared[@]}" | wc -l) shared files compile with $compiler"
