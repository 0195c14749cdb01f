#!/usr/bin/env bash
# Checks the Windows release archive that the windows_archive target builds:
# it holds exactly the expected files under one folder named as the archive,
# every text file (.txt, .bat, DOOR32.SYS) has CRLF line ends only, the guide
# shows the start script as it is shipped, the documents speak of Windows
# alone (no word of a Linux system's: cron, /usr/games, umask, chmod,
# set-group-ID and the like; no Unix owner, root or group, no NAME=value in
# front of a command), name no document the archive does not hold (a .md,
# .sh or .txt file, or a manual page as name(6)), name no setting that no
# manual page describes, never delete the score file, say "Both" after no
# list longer than two, and give BBSDEV.DRP's dry run a heading of its
# own; and every program is a 64-bit
# x86-64 Windows console program that needs no DLL beyond those every Windows
# system has (a static link: nothing else to ship).
#   tools/check-windows-archive.sh build-win64/jackpotr-<version>-win64.zip
set -euo pipefail
archive=${1:?usage: check-windows-archive.sh ARCHIVE.zip}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
top=$(basename "$archive" .zip)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
python3 - "$archive" "$top" "$work" <<'EOF' || failed=1
import re, sys, zipfile
archive, top, work = sys.argv[1:]
expected = {f"{top}/{name}" for name in [
    "jackpotr.exe", "jpsetup.exe", "jpscores.exe", "jpleague.exe",
    "INSTALL-WINDOWS.txt", "LICENSE.txt",
    "manual/jackpotr.txt", "manual/jpsetup.txt", "manual/jpscores.txt", "manual/jpleague.txt",
    "example-door/jackpotr.bat", "example-door/README.txt", "example-door/door32.sys",
    "tools/door32-visit.exe",
]}
problems = []
with zipfile.ZipFile(archive) as z:
    members = {n for n in z.namelist() if not n.endswith("/")}
    for name in sorted(members - expected):
        problems.append(f"{name}: not expected in the archive")
    for name in sorted(expected - members):
        problems.append(f"{name}: missing from the archive")
    for name in sorted(members & expected):
        data = z.read(name)
        if name.endswith(".exe"):
            open(f"{work}/{name.rsplit('/', 1)[1]}", "wb").write(data)
            continue
        if not data:
            problems.append(f"{name}: empty")
        elif data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
            problems.append(f"{name}: a line end that is not CRLF")
        elif not data.endswith(b"\r\n"):
            problems.append(f"{name}: the last line has no CRLF")
    # The documents are a Windows sysop's: no Linux words, no document that
    # is not here.
    held = {n.rsplit("/", 1)[1].lower() for n in members}
    linux_words = re.compile(r"\bcron|/usr/|/etc/|/dev/|/var/|\bumask\b|\bchmod\b|set-group-ID|\bsetgid\b|"
                             r"\bESCDELAY\b|\blogrotate\b|\bsudo\b|\bfaketime\b", re.IGNORECASE)
    documents = re.compile(r"[\w.-]+\.(?:md|sh|txt)\b|\b([a-z][\w-]*)\(\d\)", re.IGNORECASE)
    for name in sorted(members & expected):
        if name.endswith(".exe"):
            continue
        text = z.read(name).decode("utf-8", "replace")
        for number, line in enumerate(text.splitlines(), 1):
            for word in sorted({m.group(0) for m in linux_words.finditer(line)}):
                problems.append(f"{name}:{number}: a Linux word, '{word}', in a Windows document")
            for m in documents.finditer(line):
                wanted = (m.group(1) + ".txt") if m.group(1) else m.group(0)
                if wanted.lower() not in held:
                    problems.append(f"{name}:{number}: names '{m.group(0)}', which the archive does not hold")
    # What Windows texts slipped into before: a Unix shell's NAME=value in
    # front of a command (cmd.exe sets it on a line of its own), the owner,
    # root and group of a Unix file, a score file deleted where
    # jpsetup.exe --new-season starts a season, a setting a document names
    # that no manual page describes, "Both" after a list of more than two,
    # and BBSDEV.DRP's dry run under another board's heading.
    unix_prefix = re.compile(r"(?<![\w%])[A-Z][A-Z0-9_]*=[^\s`|]+ +(?:\./)?(?:jackpotr|jpsetup|jpscores|jpleague)\b")
    unix_owners = re.compile(r"\b(?:or|to|as) root\b|\bthe group\b", re.IGNORECASE)
    deleted_scores = re.compile(r"\b(?:delete|del|erase)\s+JACKPOTR\.SCO\b", re.IGNORECASE)
    setting = re.compile(r"\b(?:JACKPOTR|BBSDEV)_[A-Z_]*[A-Z]")
    texts = {n: z.read(n).decode("utf-8", "replace") for n in sorted(members & expected) if not n.endswith(".exe")}
    described = set()
    for name, text in texts.items():
        if "/manual/" not in name:
            continue
        section = ""
        for line in text.splitlines():
            if re.fullmatch(r"[A-Z][A-Z' ]+", line):
                section = line
            elif section == "ENVIRONMENT" and re.match(r" {7}\S", line):
                described.update(setting.findall(line))
    for name, text in texts.items():
        for m in deleted_scores.finditer(text):
            number = text.count("\n", 0, m.start()) + 1
            problems.append(f"{name}:{number}: deletes the score file; jpsetup.exe --new-season starts a season")
        lines = text.splitlines()
        heading, section, terms = "", "", 0
        for number, line in enumerate(lines, 1):
            if line.startswith("#"):
                heading = line
            if re.fullmatch(r"[A-Z][A-Z' ]+", line):
                section, terms = line, 0
            elif re.match(r" {7}\S", line) and number < len(lines) and re.match(r" {14}\S", lines[number]):
                terms += 1
            for m in unix_prefix.finditer(line):
                problems.append(f"{name}:{number}: a Unix shell's '{m.group(0)}'; cmd.exe sets a variable with set, on a line of its own")
            for m in unix_owners.finditer(line):
                problems.append(f"{name}:{number}: a Unix file's owner or group, '{m.group(0)}', in a Windows document")
            for word in sorted(set(setting.findall(line)) - described):
                if word != "BBSDEV_DRP":
                    problems.append(f"{name}:{number}: names {word}, which no manual page's ENVIRONMENT describes")
            if re.match(r"\s*Both\b", line) and terms > 2:
                problems.append(f"{name}:{number}: says 'Both' after a list of {terms} in {section}")
            if "BBSDEV_DRP=" in line and name.endswith("INSTALL-WINDOWS.txt") and "BBSDEV.DRP" not in heading:
                problems.append(f"{name}:{number}: BBSDEV.DRP's dry run under '{heading}', not a heading of its own")
    # The guide shows the start script whole: it must be the one shipped.
    guide, bat = f"{top}/INSTALL-WINDOWS.txt", f"{top}/example-door/jackpotr.bat"
    if {guide, bat} <= members and z.read(bat) not in z.read(guide):
        problems.append(f"{guide}: does not show {bat} as it is")
for p in problems:
    print(f"windows archive: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
EOF

# DLLs that come with every Windows (the C runtime msvcrt.dll among them).
system_dlls='^(advapi32|bcrypt|crypt32|gdi32|iphlpapi|kernel32|msvcrt|mswsock|ntdll|ole32|oleaut32|secur32|shell32|ucrtbase|user32|userenv|version|winmm|ws2_32|api-ms-win-.*)\.dll$'
for exe in "$work"/*.exe; do
  name=$(basename "$exe")
  kind=$(file -b "$exe")
  if [[ $kind != "PE32+ executable (console) x86-64"* ]]; then
    echo "windows archive: $name is not a 64-bit x86-64 console program: $kind" >&2
    failed=1
  fi
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p') || true
  [ -n "$dlls" ] || { echo "windows archive: $name imports no DLL at all" >&2; failed=1; }
  while read -r dll; do
    [ -n "$dll" ] || continue
    if ! echo "$dll" | tr '[:upper:]' '[:lower:]' | grep -Eq "$system_dlls"; then
      echo "windows archive: $name needs $dll, which Windows does not have" >&2
      failed=1
    fi
  done <<<"$dlls"
done
# Each program, unpacked alone as a sysop would, starts and names the
# archive's version: under wine where it is installed (WINE names another).
version=${top#jackpotr-}
version=${version%-win64}
wine=${WINE:-$(command -v wine || command -v wine64 || true)}
ran=""
if [ -n "$wine" ]; then
  export WINEDEBUG=-all
  for exe in "$work"/*.exe; do
    name=$(basename "$exe" .exe)
    said=$("$wine" "$exe" --version 2>/dev/null | tr -d '\r' | head -n 1) || true
    if [ "$said" != "$name $version" ]; then
      echo "windows archive: $name.exe --version under wine said '$said', not '$name $version'" >&2
      failed=1
    fi
  done
  ran="; each starts under wine and names $version"
fi
((failed == 0)) || exit 1
echo "windows archive: $(basename "$archive") holds the expected files; text has CRLF; the programs are static PE32+ x86-64$ran"
