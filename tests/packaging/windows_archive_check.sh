#!/usr/bin/env bash
# The Windows archive's check refuses documents a Windows sysop cannot use: a
# word of a Linux system's (cron, umask, /usr/games, ...) and a document the
# archive does not hold (README.md, a manual page as jpwatch(6)); a document
# that names only what the archive holds passes.
# Usage: windows_archive_check.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: windows_archive_check.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An archive of the expected members; the programs are stand-ins, so only the
# documents' complaints are looked at.
make_archive() {  # ARCHIVE GUIDE_TEXT MANUAL_TEXT [README_TEXT]
  python3 - "$@" <<'PY'
import sys, zipfile
archive, guide, manual = sys.argv[1:4]
readme = sys.argv[4] if len(sys.argv) > 4 else "See INSTALL-WINDOWS.txt.\n"
top = "jackpotr-9.9-win64"
crlf = lambda text: text.replace("\n", "\r\n").encode()
with zipfile.ZipFile(archive, "w") as z:
    for program in ["jackpotr", "jpsetup", "jpscores", "jpleague"]:
        z.writestr(f"{top}/{program}.exe", b"MZ")
        z.writestr(f"{top}/manual/{program}.txt", crlf(manual if program == "jackpotr" else "A page.\n"))
    z.writestr(f"{top}/INSTALL-WINDOWS.txt", crlf(guide + "@echo off\n"))
    z.writestr(f"{top}/LICENSE.txt", crlf("MIT\n"))
    z.writestr(f"{top}/example-door/jackpotr.bat", crlf("@echo off\n"))
    z.writestr(f"{top}/example-door/README.txt", crlf(readme))
    z.writestr(f"{top}/example-door/door32.sys", crlf("2\n-1\n"))
    z.writestr(f"{top}/tools/door32-visit.exe", b"MZ")
PY
}
check() {  # ARCHIVE: the check's complaints about documents
  WINE=/bin/false OBJDUMP=/bin/true "$source_dir/tools/check-windows-archive.sh" "$1" 2>&1 >/dev/null |
    grep -E "\.txt:[0-9]+: " || true
}

status=0
fail() { echo "windows archive check: $*"; status=1; }
expect_complaints() {  # COMPLAINTS EXPECTED...: each expected one is among them
  local complaints=$1 expected
  shift
  for expected in "$@"; do
    grep -qF -- "$expected" <<<"$complaints" || fail "no complaint \"$expected\" in: $complaints"
  done
}

make_archive "$work/jackpotr-9.9-win64.zip" \
  "Run jpsetup.exe (manual\\jpsetup.txt); see example-door\\README.txt and jackpotr(6).
A cron line rewrites the page; the umask decides; chmod 600 JPLEAGUE.CFG.
The full guide, INSTALL.md, and README.md say more; run-jackpotr.sh starts it.
" \
  "JACKPOTR(6)
Files take the directory's group when it is set-group-ID; /usr/games/jackpotr local.
SEE ALSO jpsetup(6), jpwatch(6)
"
complaints=$(check "$work/jackpotr-9.9-win64.zip")
expect_complaints "$complaints" \
  "INSTALL-WINDOWS.txt:2: a Linux word, 'chmod'" \
  "INSTALL-WINDOWS.txt:2: a Linux word, 'cron'" \
  "INSTALL-WINDOWS.txt:2: a Linux word, 'umask'" \
  "INSTALL-WINDOWS.txt:3: names 'INSTALL.md', which the archive does not hold" \
  "INSTALL-WINDOWS.txt:3: names 'README.md', which the archive does not hold" \
  "INSTALL-WINDOWS.txt:3: names 'run-jackpotr.sh', which the archive does not hold" \
  "manual/jackpotr.txt:2: a Linux word, 'set-group-ID'" \
  "manual/jackpotr.txt:2: a Linux word, '/usr/'" \
  "manual/jackpotr.txt:3: names 'jpwatch(6)', which the archive does not hold"
# What the archive holds is named freely: line 1 of the guide, the page's
# own name and jpsetup(6).
if grep -E "INSTALL-WINDOWS.txt:1:|jackpotr.txt:1:|'jpsetup\(6\)'" <<<"$complaints"; then
  fail "a complaint about a document the archive holds"
fi
# The slips the Windows texts once had: a Unix shell's NAME=value before the
# command, a Unix file's root and group, a setting the Windows page hides,
# "Both" after four files, the score file deleted, and BBSDEV.DRP's dry run
# under another board's heading.
mkdir "$work/slips"
make_archive "$work/slips/jackpotr-9.9-win64.zip" \
  "### ENiGMA on Windows
set BBSDEV_DRP=C:\\BBS\\BBSDEV.DRP
### BBSDEV.DRP
set BBSDEV_DRP=C:\\BBS\\BBSDEV.DRP
Set JACKPOTR_PACE=9600, or JACKPOTR_COM<n>.
" \
  "SYNOPSIS
       BBSDEV_DRP=path jackpotr config
       It follows a link that belongs to the user or to root (see JACKPOTR_ESCAPE_TIME).

ENVIRONMENT
       JACKPOTR_PACE
              The pace.

       JACKPOTR_COM1, JACKPOTR_COM2
              A port.

FILES
       JACKPOTR.CFG
              The configuration.

       JACKPOTR.SCO
              The score file.

       JACKPOTR.LCK
              Only the group, in a directory the group shares, may open it.

       Both take the access that the folder hands down.
" \
  "To start afresh: delete
JACKPOTR.SCO, then run jpsetup.exe.
"
complaints=$(check "$work/slips/jackpotr-9.9-win64.zip")
expect_complaints "$complaints" \
  "INSTALL-WINDOWS.txt:2: BBSDEV.DRP's dry run under '### ENiGMA on Windows'" \
  "manual/jackpotr.txt:2: a Unix shell's 'BBSDEV_DRP=path jackpotr'" \
  "manual/jackpotr.txt:3: a Unix file's owner or group, 'to root'" \
  "manual/jackpotr.txt:3: names JACKPOTR_ESCAPE_TIME, which no manual page's ENVIRONMENT describes" \
  "manual/jackpotr.txt:20: a Unix file's owner or group, 'the group'" \
  "manual/jackpotr.txt:22: says 'Both' after a list of 3 in FILES" \
  "example-door/README.txt:1: deletes the score file"
# A setting the manual describes, the dry run under its own heading, and
# "Both" after two are no slips.
if grep -E "INSTALL-WINDOWS.txt:[345]:|JACKPOTR_PACE|JACKPOTR_COM|Both.* of [0-2] " <<<"$complaints"; then
  fail "a complaint about what is no slip"
fi
exit $status
