#!/usr/bin/env bash
# The scoreboard page in a real browser: headless chromium builds the page's
# DOM. Names stay text and nothing they tried to inject becomes an element;
# a 40-character name, 500 players and an empty score file render. The page
# and screenshots (a desktop window, a phone) stay in the artifacts directory
# for people to look at.
# usage: browser_test.sh JPSCORES ARTIFACTS_DIR
set -euo pipefail
jpscores=$1
artifacts=$2
browser=$(command -v chromium || true)
if [ -z "$browser" ]; then
  echo "chromium is not installed (tools/install-deps.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

# One browser run with a fresh profile, bounded; timeout stops the whole
# process group it started.
browse() {
  local profile
  profile=$(mktemp -d "$work/profile.XXXX")
  timeout --kill-after=5 45 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars \
    --user-data-dir="$profile" "$@" 2>>"$work/browser.log"
}

# A board of 500 players whose first names try to be markup.
mkdir "$work/board" "$work/empty"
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
} >"$work/board/JACKPOTR.SCO"
printf '%s\n' "${names[@]}" >"$work/names.txt"
printf '0 \r\n100000000 \r\n"","",0\r\n"",0\r\n"","",0\r\n' >"$work/empty/JACKPOTR.SCO"

(cd "$work/board" && "$jpscores" html -o page.html)
(cd "$work/empty" && "$jpscores" html -o page.html)
cp "$work/board/page.html" "$artifacts/jpscores-page.html"

browse --dump-dom "file://$work/board/page.html" >"$work/board.dom"
browse --dump-dom "file://$work/empty/page.html" >"$work/empty.dom"
browse --window-size=1024,900 --screenshot="$artifacts/jpscores-desktop.png" "file://$work/board/page.html" >/dev/null
browse --window-size=390,844 --screenshot="$artifacts/jpscores-phone.png" "file://$work/board/page.html" >/dev/null

python3 - "$work" "$artifacts" <<'EOF'
import html.parser, sys
work, artifacts = sys.argv[1], sys.argv[2]

class Dom(html.parser.HTMLParser):
    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.tags, self.names, self.rows, self.stack, self.body_rows = [], [], 0, [], []
        self.in_name = self.in_body = False
        self.pre_text = ""
        self.in_pre = False
        self.feed(text)
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        if tag == "tbody": self.in_body = True
        if tag == "tr" and self.in_body: self.rows += 1; self.body_rows.append("")
        if tag == "td" and a.get("class") == "nm": self.in_name = True; self.names.append("")
        if tag == "pre" and self.pre_text == "": self.in_pre = True
    def handle_endtag(self, tag):
        if tag == "tbody": self.in_body = False
        if tag == "td": self.in_name = False
        if tag == "pre": self.in_pre = False
    def handle_data(self, data):
        if self.in_name: self.names[-1] += data
        if self.in_body and self.body_rows: self.body_rows[-1] += data
        if self.in_pre: self.pre_text += data

allowed = {"html", "head", "meta", "title", "style", "body", "main", "h1", "h2", "pre", "span", "section",
           "dl", "dt", "dd", "div", "table", "caption", "thead", "tbody", "tr", "th", "td", "time", "p"}
failures = []
def check(ok, what):
    if not ok: failures.append(what)

board = Dom(open(f"{work}/board.dom", encoding="utf-8").read())
names = open(f"{work}/names.txt", encoding="utf-8").read().splitlines()
check(len(board.tags) > 1000, "the browser built no page")
check(set(board.tags) <= allowed, f"elements the page does not make: {set(board.tags) - allowed}")
check(board.rows == 500, f"{board.rows} table rows for 500 players")
check(board.names == names, "the names in the table are not the callers' names as text: "
      + repr([(a, b) for a, b in zip(board.names, names) if a != b][:3]))
for name in names[:4]:  # the grid's name column cuts a long name
    check(name[:30] in board.pre_text, f"{name!r} is not in the bulletin's grid")
check("Content-Security-Policy" in open(f"{work}/board.dom", encoding="utf-8").read(), "no policy in the DOM")

empty = Dom(open(f"{work}/empty.dom", encoding="utf-8").read())
check(set(empty.tags) <= allowed and "pre" in empty.tags, "the empty board did not render")
check([row.strip() for row in empty.body_rows] == ["No one has played this week yet."], f"empty board rows: {empty.body_rows}")

for shot in ("desktop", "phone"):
    with open(f"{artifacts}/jpscores-{shot}.png", "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", f"no {shot} screenshot")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"500 players, injected names as text, an empty board; screenshots in {artifacts}")
EOF
