#!/usr/bin/env bash
# Installs the Debian package on this machine with dpkg, runs the installed
# programs as an unprivileged sysop would (the usage screen, jpsetup's form in
# a door directory, a caller's visit on standard input and output), removes
# the package and checks that the file system is as it was; then lintian.
# Needs root. Usage: tools/package-test.sh PACKAGE.deb
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")
package=jackpotr
if [ "$(id -u)" -ne 0 ]; then
  echo "package test: skipped, dpkg needs root" >&2
  exit 0
fi

fail() {
  echo "package test: $*" >&2
  exit 1
}

# One package test at a time on a machine.
# /tmp, not TMPDIR: every run on the machine must see the same lock.
exec 9>/tmp/jackpotr-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$'; then
  fail "$package is installed already; remove it first"
fi
# The install guide's door server runs as the user jpserve in /var/games/jpserve.
if id jpserve >/dev/null 2>&1 || [ -e /var/games/jpserve ]; then
  fail "the user jpserve or /var/games/jpserve is there already; remove them first"
fi
had_var_games=false
[ -d /var/games ] && had_var_games=true

work=$(mktemp -d /tmp/jp.XXXXXX)  # short: a bulletin path holds 40 characters
chmod 755 "$work"
cp "$deb" "$work/" && deb=$work/$(basename "$deb")  # where lintian, run as nobody, can read it
chmod 644 "$deb"  # whatever the builder's umask
sysop=jpsysop$$ group=jpbbs$$
groupadd "$group"
useradd --no-create-home --home-dir "$work/$sysop" --shell /bin/sh --groups "$group" "$sysop"
cleanup() {
  set +e
  for user in "$sysop" nobody; do
    runuser -u "$user" -- tmux -S "$work/$user/tmux" kill-server 2>/dev/null || true
  done
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$'; then
    dpkg -r "$package" >/dev/null || true
  fi
  userdel "$sysop" 2>/dev/null || true
  groupdel "$group" 2>/dev/null || true
  if [ -n "${server:-}" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
  if id jpserve >/dev/null 2>&1; then
    userdel jpserve 2>/dev/null
    groupdel jpserve 2>/dev/null
  fi
  rm -rf /var/games/jpserve
  $had_var_games || rmdir /var/games 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Every path a package could touch, less what dpkg and man-db keep for themselves.
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/tmp -o -path /var/lib/dpkg -o -path /var/log -o -path /var/cache -o -path /root \
    -o -path /home -o -path "$PWD" -o -path /work \) -prune -o -print | sort
}

echo "package test: the package's control files"
members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | tr '\n' ' ')
[ "$members" = "./control ./md5sums " ] || fail "maintainer scripts or more in the package: $members"

# CPack strips a description's last line unless it ends in a line end: every
# bullet keeps one indent.
bullets=$(dpkg-deb -f "$deb" Description | grep -E '^ *\* ' || true)
[ -n "$bullets" ] && ! grep -qvE '^  \* ' <<<"$bullets" || fail "the description's bullets differ in indent:"$'\n'"$bullets"

echo "package test: lintian"
# Before dpkg -i, so that a package with faults never reaches the machine.
# In $work, which the user nobody may enter: lintian will not start in a folder it
# cannot enter (a clone under /root, say), and only its exit status tells that
# from a clean report (it counts overridden tags too once they are shown).
status=0
report=$(cd "$work" && runuser -u nobody -- lintian --fail-on error,warning "$deb" 2>&1) || status=$?
[ -z "$report" ] || echo "$report"
[ "$status" = 0 ] || fail "lintian has errors or warnings, or did not run (exit status $status)"

echo "package test: dpkg -i"
before=$(snapshot)
DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" </dev/null >/dev/null
DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" </dev/null >/dev/null  # a reinstall over it
owned=$(dpkg -L "$package" | sort)
added=$(comm -13 <(echo "$before") <(snapshot))
stray=$(comm -23 <(echo "$added") <(echo "$owned"))
[ -z "$stray" ] || fail "files the package does not own:"$'\n'"$stray"

echo "package test: the installed programs"
for name in jackpotr jpsetup; do
  version=$(runuser -u nobody -- "/usr/games/$name" --version)
  [ "$version" = "$name 2.5a (package $(dpkg-deb -f "$deb" Version))" ] || fail "$name --version: $version"
  runuser -u nobody -- "/usr/games/$name" --help >/dev/null || fail "$name --help"
done
for program in $(dpkg -L "$package" | grep '^/usr/games/'); do  # each runs, as a user
  # Its usage on standard output: runuser's own complaint names the program too.
  usage=$(runuser -u nobody -- "$program" --help) || fail "$program --help: exit status $?"
  grep -qi "$(basename "$program")" <<<"$usage" || fail "$program --help: $usage"
  [ -f "/usr/share/man/man6/$(basename "$program").6.gz" ] || fail "$program has no manual page"
done
for page in $(dpkg -L "$package" | grep '/man6/.*\.6\.gz$'); do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $page:"$'\n'"$warnings"
done

# The door directory as the install guide sets it up: the sysop's own group,
# set-group-ID, umask 007; the bulletins in a directory of their own.
door=$work/door bulletins=$work/bulletins node=$work/node1
install -d -o "$sysop" -g "$group" -m 2770 "$door" "$bulletins"
install -d -o "$sysop" -m 700 "$work/$sysop"
install -d -o nobody -m 700 "$work/nobody"
install -d -m 755 "$node"
cp tests/fixtures/dropfiles/door32.sys "$node/door32.sys"  # as a BBS wrote it: stdio, caller "tester"
chmod 644 "$node/door32.sys"
runuser -u "$sysop" -- ln -s /usr/games/jackpotr /usr/games/jpsetup "$door/"

# The terminal of the user the next command runs as ($as, with its own folder).
as=$sysop
# SHELL names the shell tmux runs the command with; left to itself it takes the
# user's login shell, and nobody's refuses to run anything.
pane() { runuser -u "$as" -- env SHELL=/bin/sh tmux -S "$work/$as/tmux" "$@"; }
# Starts a command in a directory as $as in an 80 x 25 pane; its exit status goes to $work/$as/exit.
start() {
  rm -f "$work/$as/exit"
  pane new-session -d -x 80 -y 25 \
    "cd $2 && umask 007 && TERM=xterm-256color $1; echo \$? > $work/$as/exit; sleep 600"
}
shows() {
  for _ in $(seq 400); do
    pane capture-pane -p | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "never saw \"$1\"; the screen:"$'\n'"$(pane capture-pane -p)"
}
ended() {
  for _ in $(seq 400); do
    if [ -s "$work/$as/exit" ]; then
      [ "$(cat "$work/$as/exit")" = 0 ] || fail "exit status $(cat "$work/$as/exit")"
      pane kill-server
      return 0
    fi
    sleep 0.05
  done
  fail "the program did not end; the screen:"$'\n'"$(pane capture-pane -p)"
}
keys() { pane send-keys "$@"; }
# A caller's whole visit from the opening screen: one spin, then quit.
play_a_visit() {
  shows "] to continue..."
  keys Enter
  shows "Command "
  keys p Enter
  shows "The House will stake you"
  keys Enter
  shows "Place Your Bet "
  keys 1000 Enter
  shows "Turn -   2 of"
  keys 0 Enter
  shows "] to continue..."
  keys Enter
  shows "Game Scoreboard"
  keys n Enter
  ended
}
mode() { stat -c '%a %U %G' "$1"; }

echo "package test: the usage screen"
start /usr/games/jackpotr "$door"
shows "Pausing for 5 seconds......"
shows "JACKPOTR JACKPOTR.CFG 'Full pathname to BBS info file'"
ended

echo "package test: jpsetup writes the configuration"
start ./jpsetup "$door"
shows "JackpotteR! Setup Utility"
keys -l "Package BBS"
keys Enter
shows "Full PathName of ANSI Bulletin"
keys -l "$bulletins/BULL.ANS"
keys Enter
shows "Full PathName of ASCII Bulletin"
keys -l "$bulletins/BULL.BBS"
keys Escape
shows "Save Configuration File (Y/N)?"
keys y
ended
[ "$(head -c 43 "$door/JACKPOTR.CFG" | tail -c 11)" = "Package BBS" ] || fail "JACKPOTR.CFG lacks the BBS name"
for file in JACKPOTR.CFG JACKPOTR.SCO; do
  [ "$(mode "$door/$file")" = "660 $sysop $group" ] || fail "$file: $(mode "$door/$file")"
done
# The sysop keeps the score file from the group's writes; a save must keep that.
chmod 640 "$door/JACKPOTR.SCO"

echo "package test: a caller's visit"
start "JACKPOTR_CLOCK='2026-12-15 10:00:00' ./jackpotr JACKPOTR.CFG $node/door32.sys" "$door"
play_a_visit
grep -q '"Tester","12-15-2026",' "$door/JACKPOTR.SCO" || fail "the visit was not saved"
[ "$(mode "$door/JACKPOTR.SCO")" = "640 $sysop $group" ] || fail "JACKPOTR.SCO: $(mode "$door/JACKPOTR.SCO")"
for file in BULL.ANS BULL.BBS; do
  [ "$(mode "$bulletins/$file")" = "660 $sysop $group" ] || fail "$file: $(mode "$bulletins/$file")"
done
leftover=$(cd "$door" && find . -mindepth 1 | sort | tr '\n' ' ')
# nodes/: where a visit offers its screen to watchers, in a folder for each
# user; empty once it is over. The lock file and the hall of fame come with
# the score file.
[ "$leftover" = "./JACKPOTR.CFG ./JACKPOTR.HOF ./JACKPOTR.LCK ./JACKPOTR.SCO ./jackpotr ./jpsetup ./nodes ./nodes/u$(id -u "$sysop") " ] ||
  fail "the door directory holds: $leftover"

# Another user may not play in that directory: a clear error at the start,
# and nothing written. First the directory, then a score file of a group that
# user is not in, in a directory of the user's own.
echo "package test: a door of another user"
as=nobody
chmod 2755 "$door"
saved=$(md5sum <"$door/JACKPOTR.SCO")
start "/usr/games/jackpotr local" "$door"
shows "JACKPOTR.SCO cannot be saved: the directory '$door' cannot"
ended
[ "$(md5sum <"$door/JACKPOTR.SCO")" = "$saved" ] || fail "the score file changed"
chmod 2770 "$door"
own=$work/nobody/door
install -d -o nobody -m 755 "$own"
install -o "$sysop" -g "$group" -m 660 "$door/JACKPOTR.SCO" "$own/JACKPOTR.SCO"
start "/usr/games/jackpotr local" "$own"
ended
grep -q "^Error: JACKPOTR.SCO cannot be saved: '$own/JACKPOTR.SCO' cannot be read or written (Permission denied)" "$own/JackPotr.ERR" ||
  fail "no start-up error for a score file of another group: $(cat "$own/JackPotr.ERR" 2>&1)"
cmp -s "$door/JACKPOTR.SCO" "$own/JACKPOTR.SCO" || fail "the score file of another group changed"
[ "$(mode "$own/JackPotr.ERR")" = "660 nobody $(id -gn nobody)" ] || fail "JackPotr.ERR: $(mode "$own/JackPotr.ERR")"
as=$sysop

# What a sysop reads after dpkg -i: README.Debian, the example door's README
# and the guide name only paths of the package and pages that are there, and the guide's
# links lead to documents the package holds.
echo "package test: the sysop's documents"
doc=/usr/share/doc/$package
for file in "$doc/README.Debian" "$doc/examples/door/README" "$doc/INSTALL.md"; do
  [ -f "$file" ] || fail "$file is not installed"
  for path in $(grep -oE '/usr/(games|share/doc/jackpotr)[A-Za-z0-9_./-]*[A-Za-z0-9_/]' "$file" | sort -u); do
    [ -e "$path" ] || fail "$file names $path, which is not installed"
  done
  for page in $(grep -oE '\b[a-z]+\(6\)' "$file" | sort -u); do
    [ -f "/usr/share/man/man6/${page%(6)}.6.gz" ] || fail "$file names $page, which has no manual page"
  done
done
for linked in $(grep -oE '\]\([A-Z_]+\.md' "$doc/INSTALL.md" | sed 's/^](//' | sort -u); do
  [ -f "$doc/$linked" ] || fail "INSTALL.md links $linked, which the package does not hold"
done
# README.Debian's commands, as it gives them, with the test's user, group and a
# folder of its own in place of /opt (root runs them: sudo is root's no-op).
readme_command() {
  sed -e "s|sudo -u <BBS_USER> |runuser -u $sysop -- |; s|^sudo ||; s|<BBS_USER>|$sysop|g" \
    -e "s|<BBS_GROUP>|$group|g; s|/opt/bbs/doors|$work/opt/bbs/doors|g" <<<"$1"
}
while IFS= read -r line; do
  command=$(readme_command "${line#    }")
  bash -c "$command" >/dev/null || fail "README.Debian's '${line#    }' failed as: $command"
done < <(grep -E '^    sudo ' "$doc/README.Debian")
readme_door=$work/opt/bbs/doors/jackpotr
for file in JACKPOTR.CFG JACKPOTR.SCO JACKPOTR.HOF JACKPOTR.LCK run-jackpotr.sh jackpotr jpwatch; do
  [ -e "$readme_door/$file" ] || fail "README.Debian's --init made no $file"
done
check=$(grep -E '^    cd .* --check ' "$doc/README.Debian") || fail "README.Debian gives no dry run"
command=$(readme_command "${check#    }")
report=$(runuser -u "$sysop" -- bash -c "$command" 2>&1) || fail "README.Debian's dry run failed: $report"
grep -q "result: *a visit would start" <<<"$report" || fail "README.Debian's dry run: $report"

# The guide's "Hosting the game for other boards", on the server: its commands
# as it gives them (sudo is root's no-op; the secret typed is the sysop's
# name, which netkit's rlogin sends), then the service's command as the unit
# runs it (no systemd here), and a caller's whole visit through rlogin.
echo "package test: hosting the game for other boards"
hosting=$(sed -n '/^## Hosting the game for other boards/,/^### Boards across the internet/p' "$doc/INSTALL.md")
[ -n "$hosting" ] || fail "INSTALL.md has no section \"Hosting the game for other boards\""
while IFS= read -r line; do
  command=$(sed -e 's/^ *//; s/sudo -u jpserve /runuser -u jpserve -- /g; s/^sudo //' \
    -e "s/<YOUR_BBS_NAME>/Host BBS/; s/<TAG>/NBBS/" <<<"$line")
  case $command in
    *systemctl*) continue ;;  # below, as the unit runs it
    *--secret*) bash -c "$command" <<<"$sysop" >/dev/null 2>&1 || fail "the guide's '$line' failed as: $command" ;;
    *) bash -c "$command" >"$work/hosting.out" 2>&1 ||
         fail "the guide's '$line' failed as: $command"$'\n'"$(cat "$work/hosting.out")" ;;
  esac
done < <(grep -E '^       (sudo|cd /var/games/jpserve) ' <<<"$hosting")
grep -q "^Board NBBS: NBBS; 4 visit(s) at once" "$work/hosting.out" ||
  fail "the guide's jpserve --check: $(cat "$work/hosting.out")"
unit=/usr/lib/systemd/system/jpserve.service
[ -f "$unit" ] || fail "$unit is not installed"
unit_value() { sed -n "s/^$1=//p" "$unit"; }
(cd "$(unit_value WorkingDirectory)" &&
  exec runuser -u "$(unit_value User)" -g "$(unit_value Group)" -- env JACKPOTR_CLOCK='2026-12-15 10:00:00' \
    $(unit_value ExecStart) 2>"$work/jpserve.log") &
server=$!
if command -v rlogin >/dev/null; then
  # Until the server listens.
  start "sh -c 'until rlogin -l \"[NBBS]Tester\" -p 5513 127.0.0.1; do sleep 0.2; done'" "$work/$sysop"
  play_a_visit
  grep -q '"\[NBBS\]Tester","12-15-2026",' /var/games/jpserve/JACKPOTR.SCO ||
    fail "the served visit was not saved: $(cat /var/games/jpserve/JACKPOTR.SCO; cat "$work/jpserve.log")"
else
  echo "package test: no rlogin (rsh-client): the served visit is left out" >&2
fi
# The stop as systemd gives it: SIGTERM to the server alone (runuser, its
# parent here, would take it as its session's end).
kill -TERM "$(pgrep -P "$server")"
wait "$server" || fail "jpserve did not stop cleanly: $(cat "$work/jpserve.log")"
server=
rm -rf /var/games/jpserve
$had_var_games || rmdir /var/games
userdel jpserve
groupdel jpserve 2>/dev/null || true

echo "package test: dpkg -r"
dpkg -r "$package" >/dev/null
for path in $owned; do
  [ -d "$path" ] || [ ! -e "$path" ] || fail "$path is left behind"
done
[ "$(snapshot)" = "$before" ] || fail "the file system differs from before the install:"$'\n'"$(diff <(echo "$before") <(snapshot))"
status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
[ -z "$status" ] || [ "${status##* }" = not-installed ] || fail "dpkg still has $package: $status"

echo "package test: passed"
