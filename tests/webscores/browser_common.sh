# What the browser tests of the scoreboard page share.

# Finds chromium (a test skips without it), makes $work, a folder removed at
# the end, and the folder $artifacts.
start_browser_test() {
  browser=$(command -v chromium || true)
  if [ -z "$browser" ]; then
    echo "chromium is not installed (tools/install-deps.sh installs it)"
    exit 77
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$artifacts"
}

# One browser run with a fresh profile, bounded; timeout stops the whole
# process group it started.
browse() {
  local profile
  profile=$(mktemp -d "$work/profile.XXXX")
  timeout --kill-after=5 45 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars \
    --user-data-dir="$profile" "$@" 2>>"$work/browser.log"
}

# The score files of the boards, made in DIR: board/ (500 players whose first
# names try to be markup, 60 weeks of fame), fame/ (a small board whose hall of
# fame shows on a screenshot), empty/ (no one yet), and names.txt (the board's
# names in order).
make_boards() {
  local dir=$1 names i name score week winner monday sunday
  # A board of 500 players whose first names try to be markup.
  mkdir "$dir/board" "$dir/empty" "$dir/fame"
  names=("<script>alert(1)</script>" "'><img src=x onerror=alert(1)>" "&amp;"
         "Bartholomew Fitzgerald-Montgomery Junior")
  for i in $(seq 5 500); do names+=("Player $i"); done
  {
    printf '727000\r\n250000000\r\n"Ann Old","01-02-1995",2000000\r\n"Top Dog",912500\r\n'
    printf '"Jack Pot","02-03-1995",150000000\r\n'
    score=99000000
    for name in "${names[@]}"; do
      printf '"%s","03-20-1995",%d,0,0\r\n' "$name" "$score"
      score=$((score - 1000))
    done
  } >"$dir/board/JACKPOTR.SCO"
  printf '%s\n' "${names[@]}" >"$dir/names.txt"
  # Sixty weeks of the hall of fame, oldest first as the file keeps them; the
  # winners' names try markup too, and one is long.
  {
    for week in $(seq 1 60); do
      case $((week % 4)) in
        0) winner="<b>Bold</b> & \"Co\" $week" ;;
        1) winner="Smith, John Q. $week" ;;
        2) winner="Bartholomew Fitzgerald-Montgomery Junior" ;;
        *) winner="Winner $week" ;;
      esac
      monday=$(date -u -d "1994-01-03 +$(((week - 1) * 7)) days" +%m-%d-%Y)
      sunday=$(date -u -d "1994-01-03 +$(((week - 1) * 7 + 6)) days" +%m-%d-%Y)
      printf '"%s","%s","%s",%d,%d,%d\r\n' "$monday" "$sunday" "${winner//\"/\'}" $((500000 + week * 123457)) \
        $((100000000 + week * 2000000)) $((week % 50 + 1))
    done
  } >"$dir/board/JACKPOTR.HOF"
  # A small board whose hall of fame shows on the screenshots.
  {
    printf '727000\r\n250000000\r\n"Ann Old","01-02-1995",2000000\r\n"Top Dog",912500\r\n'
    printf '"Jack Pot","02-03-1995",150000000\r\n"Kim Lee","03-20-1995",650000,150000,0\r\n'
    printf '"Bartholomew Fitzgerald-Montgomery Junior","03-20-1995",510000,10000,0\r\n'
  } >"$dir/fame/JACKPOTR.SCO"
  tail -n 6 "$dir/board/JACKPOTR.HOF" >"$dir/fame/JACKPOTR.HOF"
  printf '0 \r\n100000000 \r\n"","",0\r\n"",0\r\n"","",0\r\n' >"$dir/empty/JACKPOTR.SCO"
}
