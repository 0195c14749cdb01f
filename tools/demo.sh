#!/usr/bin/env bash
# Builds the game and plays a local visit as the sysop in demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJP_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target jackpotr jpsetup
mkdir -p demo
cd demo
# The score file's first content, as the setup utility writes it.
if ! ls | grep -qi '^jackpotr\.sco$'; then
  printf '0 \r\n100000000 \r\n"","",0\r\n"",0\r\n"","",0\r\n' > JACKPOTR.SCO
fi
exec ../build/jackpotr LOCAL
