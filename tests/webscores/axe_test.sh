#!/usr/bin/env bash
# The scoreboard page against axe-core's rules for WCAG 2.1 A and AA in
# headless chromium: a board of 500 players, an empty one, and one with a
# league bulletin that draws every colour on every background beside a
# damaged hall of fame, each at a desktop's width and a phone's. Fails listing
# each violation's rule and the elements it found.
# usage: axe_test.sh JPSCORES SOURCE_DIR ARTIFACTS_DIR
set -euo pipefail
source "$(dirname "$0")/browser_common.sh"
jpscores=$1
source_dir=$2
artifacts=$3
start_browser_test
status=0
"$source_dir/tools/axe-core.sh" "$work" || status=$?
if ((status == 77)); then
  echo "axe-core cannot be fetched: npm is not installed (tools/install-deps.sh installs it)"
  exit 77
fi
((status == 0))

make_boards "$work"
# The league's bulletin as a sysop may have drawn it: each of the 16 colours,
# steady and blinking, on each of the 8 backgrounds, below a title (the
# browser cannot tell the background of the grid's top row's edge).
mkdir "$work/league"
cp "$work/fame/JACKPOTR.SCO" "$work/league/"
printf 'not,a,week\r\n' >"$work/league/JACKPOTR.HOF"
printf 'league = TESTLG\nansi_bulletin = colours.ans\n' >"$work/league/JPLEAGUE.CFG"
{
  printf '\033[2J\033[1;37mEvery colour\r\n'
  for background in 0 1 2 3 4 5 6 7; do
    for blink in "" "5;"; do
      for color in $(seq 0 15); do
        printf '\033[0;%s%s3%d;4%dmAb%d ' "$blink" "$([ "$color" -ge 8 ] && echo '1;')" $((color % 8)) "$background" \
          "$color"
      done
      printf '\033[0m\r\n'
    done
  done
} >"$work/league/colours.ans"

# axe runs in a copy of each page: the page's own policy allows no script.
cat >"$work/run-axe.js" <<'SCRIPT'
axe.run(document, {runOnly: {type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"]},
                   resultTypes: ["violations"]}).then(
  (results) => report(results.violations.map((v) => ({
    id: v.id, help: v.help, nodes: v.nodes.map((n) => ({target: n.target.join(" "), html: n.html}))}))),
  (error) => report("axe failed: " + error));
function report(value) {
  const out = document.createElement("pre");
  out.id = "axe-results";
  out.textContent = JSON.stringify(value);
  document.body.append(out);
}
SCRIPT
for page in board empty league; do
  (cd "$work/$page" && "$jpscores" html -o page.html 2>/dev/null)
  sed -e '/<meta http-equiv="Content-Security-Policy"/d' \
      -e 's|</body>|<script src="../axe.min.js"></script><script src="../run-axe.js"></script></body>|' \
      "$work/$page/page.html" >"$work/$page/axe.html"
  for size in 1024,900 360,740; do
    [ "$page" = empty ] && [ "$size" != 1024,900 ] && continue
    browse --window-size=$size --virtual-time-budget=20000 --dump-dom "file://$work/$page/axe.html" \
      >"$work/$page-${size%%,*}.dom" || true
  done
done
cp "$work/league/page.html" "$artifacts/jpscores-league-page.html"

python3 - "$work" <<'REPORT'
import glob, html, json, os, re, sys
failures = []
for dom in sorted(glob.glob(f"{sys.argv[1]}/*.dom")):
    where = os.path.basename(dom)[:-4].replace("-", " page at ") + " px"
    found = re.search(r'<pre id="axe-results">(.*?)</pre>', open(dom, encoding="utf-8").read(), re.S)
    if not found:
        failures.append(f"{where}: axe did not finish")
        continue
    violations = json.loads(html.unescape(found.group(1)))
    if isinstance(violations, str):
        failures.append(f"{where}: {violations}")
        continue
    for v in violations:
        failures.append(f"{where}: {v['id']} ({v['help']}), {len(v['nodes'])} elements:")
        failures += [f"    {n['target']}: {n['html'][:160]}" for n in v["nodes"][:8]]
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("no violation of WCAG 2.1 A or AA on the board, the empty board and the league's page, on a desktop and a phone")
REPORT
