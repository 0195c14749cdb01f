#!/usr/bin/env bash
# The scoreboard page in a real browser: headless chromium builds the page's
# DOM. Names stay text and nothing they tried to inject becomes an element;
# a 40-character name, 500 players, a hall of fame of 60 weeks (the most
# recent first) and an empty score file render. At a desktop's width and two
# phones', every table and the bulletin's grid lie within the window, the page
# is no wider than it, the grid's font stays readable and no date breaks, as
# the browser lays them out. The pages and screenshots (a desktop
# window, a phone; the hall of fame on both) stay in the artifacts directory
# for people to look at.
# usage: browser_test.sh JPSCORES ARTIFACTS_DIR
set -euo pipefail
source "$(dirname "$0")/browser_common.sh"
jpscores=$1
artifacts=$2
start_browser_test

make_boards "$work"
(cd "$work/board" && "$jpscores" html -o page.html)
(cd "$work/empty" && "$jpscores" html -o page.html)
(cd "$work/fame" && "$jpscores" html -o page.html)
cp "$work/board/page.html" "$artifacts/jpscores-page.html"
cp "$work/fame/page.html" "$artifacts/jpscores-fame-page.html"

browse --dump-dom "file://$work/board/page.html" >"$work/board.dom"
browse --dump-dom "file://$work/empty/page.html" >"$work/empty.dom"
browse --window-size=1024,900 --screenshot="$artifacts/jpscores-desktop.png" "file://$work/board/page.html" >/dev/null
browse --window-size=390,844 --screenshot="$artifacts/jpscores-phone.png" "file://$work/board/page.html" >/dev/null
browse --window-size=1024,1300 --screenshot="$artifacts/jpscores-fame-desktop.png" "file://$work/fame/page.html" >/dev/null
browse --window-size=390,2300 --screenshot="$artifacts/jpscores-fame-phone.png" "file://$work/fame/page.html" >/dev/null

# The layout as the browser makes it: the page in a frame of each width, and
# a script beside it (the page itself allows none) that writes down the
# window's width, the page's and each table's edges.
measure() {  # page width
  local dir
  dir=$(dirname "$1")
  cat >"$dir/measure-$2.html" <<MEASURE
<!DOCTYPE html><html><body style="margin:0">
<iframe id="f" src="$(basename "$1")" style="border:0;width:$2px;height:900px"></iframe>
<pre id="out">not loaded</pre>
<script>
document.getElementById("f").addEventListener("load", () => {
  const doc = document.getElementById("f").contentWindow.document;
  const lines = ["window " + doc.documentElement.clientWidth, "page " + doc.documentElement.scrollWidth];
  for (const t of doc.querySelectorAll("table")) {
    const r = t.getBoundingClientRect();
    lines.push("table " + Math.floor(r.left) + " " + Math.ceil(r.right) + " " + t.caption.textContent);
  }
  const ansi = doc.querySelector("pre.ansi");
  const box = ansi.getBoundingClientRect();
  lines.push("ansi " + parseFloat(doc.defaultView.getComputedStyle(ansi).fontSize) + " " + Math.floor(box.left) + " " +
             Math.ceil(box.right));
  // A date broken over two lines has two boxes.
  lines.push("wrapped-dates " + [...doc.querySelectorAll("time")].filter((t) => t.getClientRects().length > 1).length);
  document.getElementById("out").textContent = lines.join("\\n");
});
</script></body></html>
MEASURE
  browse --allow-file-access-from-files --virtual-time-budget=10000 --dump-dom "file://$dir/measure-$2.html" |
    sed -n '/<pre id="out">/,/<\/pre>/p' >"$work/layout-$(basename "$dir")-$2.txt"
}
for width in 1024 390 360; do
  measure "$work/board/page.html" $width
  measure "$work/fame/page.html" $width
done

python3 - "$work" "$artifacts" <<'EOF'
import csv, html.parser, sys
work, artifacts = sys.argv[1], sys.argv[2]

class Dom(html.parser.HTMLParser):
    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.tags, self.names, self.rows, self.stack, self.body_rows = [], [], 0, [], []
        self.tbodies = []  # the rows' texts of each table body, and its names
        self.in_cell = False
        self.in_name = self.in_body = False
        self.pre_text = ""
        self.in_pre = False
        self.feed(text)
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        if tag == "tbody": self.in_body = True; self.tbodies.append({"rows": [], "names": []})
        if tag == "tr" and self.in_body: self.rows += 1; self.body_rows.append(""); self.tbodies[-1]["rows"].append([])
        if tag == "td" and self.in_body: self.in_cell = True; self.tbodies[-1]["rows"][-1].append("")
        if tag == "td" and a.get("class") == "nm": self.in_name = True; self.tbodies[-1]["names"].append("")
        if tag == "pre" and self.pre_text == "": self.in_pre = True
    def handle_endtag(self, tag):
        if tag == "tbody": self.in_body = False
        if tag == "td": self.in_name = False; self.in_cell = False
        if tag == "pre": self.in_pre = False
    def handle_data(self, data):
        if self.in_name: self.tbodies[-1]["names"][-1] += data
        if self.in_cell: self.tbodies[-1]["rows"][-1][-1] += data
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
check(len(board.tbodies) == 2, f"{len(board.tbodies)} tables: the standings and the hall of fame expected")
standings, fame = (board.tbodies + [{"rows": [], "names": []}] * 2)[:2]
check(len(standings["rows"]) == 500, f"{len(standings['rows'])} table rows for 500 players")
check(standings["names"] == names, "the names in the table are not the callers' names as text: "
      + repr([(a, b) for a, b in zip(standings["names"], names) if a != b][:3]))
# The hall of fame: 60 weeks, the most recent first, the winners' names as text.
weeks = list(csv.reader(open(f"{work}/board/JACKPOTR.HOF", encoding="cp437", newline="")))
check(len(fame["rows"]) == 60, f"{len(fame['rows'])} rows for 60 weeks")
expected_winners = [w[2] for w in reversed(weeks)]
check(fame["names"] == expected_winners, "the winners are not the names of the file, most recent first: "
      + repr([(a, b) for a, b in zip(fame["names"], expected_winners) if a != b][:3]))
if fame["rows"]:
    first = fame["rows"][0]
    check(first[0] == f"{weeks[-1][0]} to {weeks[-1][1]}", f"the first week shown is {first[0]!r}, not the last of the file")
    check(first[1:] == ["<b>Bold</b> & 'Co' 60", "$7,907,420", "$220,000,000", "11"], f"the last week's row: {first}")
for name in names[:4]:  # the grid's name column cuts a long name
    check(name[:30] in board.pre_text, f"{name!r} is not in the bulletin's grid")
check("Content-Security-Policy" in open(f"{work}/board.dom", encoding="utf-8").read(), "no policy in the DOM")

empty = Dom(open(f"{work}/empty.dom", encoding="utf-8").read())
check(set(empty.tags) <= allowed and "pre" in empty.tags, "the empty board did not render")
check([row.strip() for row in empty.body_rows] == ["No one has played this week yet.", "No week has ended yet."],
      f"empty board rows: {empty.body_rows}")

# Every table within the window, and the page no wider than it, at a
# desktop's width and a phone's.
for page in ("board", "fame"):
    for width in (1024, 390, 360):
        text = open(f"{work}/layout-{page}-{width}.txt", encoding="utf-8").read()
        lines = [l for l in text.replace("<pre id=\"out\">", "").replace("</pre>", "").splitlines() if l]
        values = dict(l.split(" ", 1) for l in lines if not l.startswith("table "))
        tables = [l.split(" ", 3) for l in lines if l.startswith("table ")]
        where = f"{page} page at {width} px"
        if "window" not in values:
            check(False, f"{where}: not measured: {text!r}")
            continue
        window = int(values["window"])
        check(window > width - 40, f"{where}: a window of {window} px")
        check(int(values["page"]) <= window, f"{where}: the page is {values['page']} px wide in {window}")
        check(len(tables) == 2, f"{where}: {len(tables)} tables measured")
        for _, left, right, caption in tables:
            check(0 <= int(left) and int(right) <= window, f"{where}: the table {caption!r} spans {left} to {right}")
        # The bulletin's grid keeps a readable font and scrolls within its
        # own box rather than shrinking to fit; no date breaks.
        size, left, right = values.get("ansi", "0 0 0").split()
        check(float(size) >= 11, f"{where}: the bulletin's font is {size} px")
        check(0 <= int(left) and int(right) <= window, f"{where}: the bulletin spans {left} to {right}")
        check(values.get("wrapped-dates") == "0", f"{where}: {values.get('wrapped-dates')} dates break over two lines")

for shot in ("desktop", "phone", "fame-desktop", "fame-phone"):
    with open(f"{artifacts}/jpscores-{shot}.png", "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", f"no {shot} screenshot")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"500 players, 60 weeks of fame, injected names as text, an empty board, tables within a desktop's and a "
      f"phone's window; screenshots in {artifacts}")
EOF
