// webscores/page.cpp: the scoreboard as one self-contained HTML page.
#include "common/format.h"
#include "webscores/webscores.h"

namespace {

// The page needs nothing from anywhere: no scripts, no images, no fonts,
// no frames, no forms; only its own style sheet.
constexpr const char* kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

// The 16 PC text colours; backgrounds take the first 8.
constexpr const char* kPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                      "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                      "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

std::string StyleSheet() {
  std::string css =
      ":root{color-scheme:dark}"
      "body{margin:0;padding:1rem;background:#000;color:#aaa;font-family:system-ui,sans-serif;line-height:1.4}"
      "h1,h2{color:#ffff55;font-size:1.25rem;margin:1.5rem 0 .5rem}"
      // 80 columns of about 0.6em each: the font shrinks with a narrow window
      // so the rows never break, but not below what a phone shows readably;
      // there, and with a wider font than expected, the grid scrolls in its box.
      ".ansi{margin:0;background:#000;white-space:pre;overflow-x:auto;line-height:1.15;"
      "font-family:'DejaVu Sans Mono','Liberation Mono',Menlo,Consolas,'Courier New',monospace;"
      "font-size:max(.75rem,min(1rem,calc((100vw - 2rem) / 49)))}"
      "time{white-space:nowrap}"  // a date is read whole, also in a phone's narrow rows
      "@keyframes k{50%{visibility:hidden}}"
      "@media (prefers-reduced-motion:no-preference){.k{animation:k 1s step-end 5}}"
      "dl{display:grid;grid-template-columns:max-content auto;gap:.2rem 1rem;margin:0}"
      "dt{color:#fff}dd{margin:0}"
      "table{border-collapse:collapse;font-variant-numeric:tabular-nums}"
      "caption{text-align:left;color:#fff;padding:.5rem 0}"
      ".scroll{overflow-x:auto}"
      "th,td{padding:.15rem .75rem;text-align:left;border-bottom:1px solid #333;white-space:nowrap}"
      "th{color:#fff}td.r{text-align:right}td.nm{color:#55ffff}td.sc{color:#55ff55}td.jp{color:#ffff55}"
      // A phone: each row a block of labelled lines, so no table is ever
      // wider than the screen; the heads stay for screen readers.
      "@media (max-width:40rem){.scroll{overflow-x:visible}"
      "table,tbody,tr,td,caption{display:block}"
      "thead{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%)}"
      "tr{border-bottom:1px solid #333;padding:.3rem 0}"
      "td{display:flex;justify-content:space-between;gap:1rem;border:0;padding:.1rem 0;white-space:normal;"
      "overflow-wrap:anywhere;text-align:right}"
      "td::before{content:attr(data-label);color:#fff;text-align:left;flex:none}}";
  for (int c = 0; c < 16; ++c) css += ".f" + std::to_string(c) + "{color:" + kPalette[c] + "}";
  for (int c = 1; c < 8; ++c) css += ".g" + std::to_string(c) + "{background:" + kPalette[c] + "}";
  return css;
}

std::string SpanClass(const AnsiGrid::Cell& cell) {
  std::string name = "f" + std::to_string(cell.color);
  if (cell.background != 0) name += " g" + std::to_string(cell.background);
  if (cell.blink) name += " k";
  return name;
}

bool SameLook(const AnsiGrid::Cell& a, const AnsiGrid::Cell& b) {
  return a.color == b.color && a.background == b.background && a.blink == b.blink;
}

// The bulletin's grid. With a label it stands as one picture for screen
// readers, when the same facts follow as text.
std::string AnsiBlock(std::string_view bulletin, std::string_view label = {}) {
  AnsiGrid grid;
  grid.Feed(bulletin);
  const std::string role = label.empty() ? "" : " role=\"img\" aria-label=\"" + std::string(label) + "\"";
  // A line feed right after <pre> is dropped by the parser; this one is the
  // one it drops, so an empty first row stays.
  return "<pre class=\"ansi\"" + role + ">\n" + GridHtml(grid.Rows()) + "</pre>\n";
}

std::string DateHtml(const std::string& date_text) {
  const std::optional<std::string> iso = IsoDate(date_text);
  if (!iso) return HtmlText(date_text);
  return "<time datetime=\"" + *iso + "\">" + HtmlText(date_text) + "</time>";
}

std::string Facts(const ScoreHeader& h) {
  std::string html = "<dl>\n";
  html += "<dt>Super jackpot</dt><dd>" + MoneyText(h.superJackpot) + "</dd>\n";
  html += "<dt>All-time high</dt><dd>";
  html += h.allTimeName.empty() ? std::string("none yet")
                                : HtmlText(h.allTimeName) + " with " + MoneyText(h.allTimeScore) + " on " +
                                      DateHtml(h.allTimeDate);
  html += "</dd>\n<dt>Last week's leader</dt><dd>";
  html += h.lastWeekName.empty() ? std::string("none")
                                 : HtmlText(h.lastWeekName) + " with " + MoneyText(h.lastWeekScore);
  html += "</dd>\n<dt>Last jackpot winner</dt><dd>";
  html += h.jackpotWinnerName.empty() ? std::string("none yet")
                                      : HtmlText(h.jackpotWinnerName) + " won " +
                                            MoneyText(h.jackpotWinnerAmount) + " on " +
                                            DateHtml(h.jackpotWinnerDate);
  return html + "</dd>\n</dl>\n";
}

std::string Standings(const PlayerTable& table) {
  std::string html =
      "<div class=\"scroll\"><table>\n<caption>This week's players</caption>\n<thead><tr><th scope=\"col\">Rank</th>"
      "<th scope=\"col\">Name</th><th scope=\"col\">Score</th><th scope=\"col\">Last played</th></tr></thead>\n"
      "<tbody>\n";
  if (table.playerCount == 0) html += "<tr><td colspan=\"4\">No one has played this week yet.</td></tr>\n";
  for (int rank = 1; rank <= table.playerCount; ++rank) {
    const PlayerRecord& p = table.at(rank);
    html += "<tr><td class=\"r\" data-label=\"Rank\">" + std::to_string(rank) +
            "</td><td class=\"nm\" data-label=\"Name\">" + HtmlText(p.name) +
            "</td><td class=\"r sc\" data-label=\"Score\">" + MoneyText(p.score) +
            "</td><td data-label=\"Last played\">" + DateHtml(p.lastPlayed) + "</td></tr>\n";
  }
  return html + "</tbody>\n</table></div>\n";
}

// The weeks that ended, most recent first.
std::string HallOfFameSection(const HallOfFame& fame) {
  std::string html = "<section aria-labelledby=\"fame\">\n<h2 id=\"fame\">Hall of Fame</h2>\n";
  if (!fame.problem.empty()) return html + "<p>The hall of fame is not available.</p>\n</section>\n";
  html +=
      "<div class=\"scroll\"><table>\n<caption>The winner of every week, most recent first</caption>\n<thead><tr>"
      "<th scope=\"col\">Week</th><th scope=\"col\">Winner</th><th scope=\"col\">Score</th>"
      "<th scope=\"col\">Super jackpot</th><th scope=\"col\">Players</th></tr></thead>\n<tbody>\n";
  if (fame.weeks.empty()) html += "<tr><td colspan=\"5\">No week has ended yet.</td></tr>\n";
  for (auto w = fame.weeks.rbegin(); w != fame.weeks.rend(); ++w)
    // One span, so that on a phone the dates stay together beside their label.
    html += "<tr><td data-label=\"Week\"><span>" + DateHtml(w->firstDay) + " to " + DateHtml(w->lastDay) +
            "</span></td><td class=\"nm\" data-label=\"Winner\">" + HtmlText(w->winner) +
            "</td><td class=\"r sc\" data-label=\"Score\">" + MoneyText(w->score) +
            "</td><td class=\"r jp\" data-label=\"Super jackpot\">" + MoneyText(w->superJackpot) +
            "</td><td class=\"r\" data-label=\"Players\">" + std::to_string(w->players) + "</td></tr>\n";
  return html + "</tbody>\n</table></div>\n</section>\n";
}

std::string LeagueSection(const LeagueBulletin& league) {
  std::string html = "<section aria-labelledby=\"league\">\n<h2 id=\"league\">League</h2>\n";
  if (league.bytes) {
    html += AnsiBlock(*league.bytes);
  } else {
    html += "<p>The league bulletin is not available yet.</p>\n";
  }
  return html + "</section>\n";
}

}  // namespace

std::string GridHtml(const std::vector<AnsiGrid::Row>& rows) {
  std::string html;
  for (const AnsiGrid::Row& row : rows) {
    for (std::size_t start = 0; start < row.size();) {
      std::size_t end = start + 1;
      while (end < row.size() && SameLook(row[end], row[start])) ++end;
      std::string text;
      for (std::size_t i = start; i < end; ++i) text += static_cast<char>(row[i].ch);
      html += "<span class=\"" + SpanClass(row[start]) + "\">" + HtmlText(text) + "</span>";
      start = end;
    }
    html += '\n';
  }
  return html;
}

std::string ScoreboardPage(const ScoreFileContents& contents, const LeagueBulletin& league,
                           const HallOfFame& fame) {
  const PlayerTable table = TableOf(contents);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kPolicy) + "\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n"
      "<title>Jackpotter! Scoreboard</title>\n<style>" + StyleSheet() + "</style>\n</head>\n<body>\n<main>\n"
      "<h1>Jackpotter! Scoreboard</h1>\n";
  html += AnsiBlock(AnsiBulletinText(contents.header, table), "The scoreboard as the BBS shows it; the same "
                                                              "standings follow as a table");
  html += "<section aria-labelledby=\"standings\">\n<h2 id=\"standings\">Standings</h2>\n";
  html += Facts(contents.header);
  html += Standings(table);
  html += "</section>\n";
  html += HallOfFameSection(fame);
  if (league.configured) html += LeagueSection(league);
  return html + "</main>\n</body>\n</html>\n";
}
