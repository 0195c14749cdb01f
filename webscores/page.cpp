// webscores/page.cpp: the scoreboard as one self-contained HTML page.
#include <algorithm>
#include <array>
#include <cmath>

#include "common/format.h"
#include "webscores/webscores.h"

namespace {

// The page needs nothing from anywhere: no scripts, no images, no fonts,
// no frames, no forms; only its own style sheet.
constexpr const char* kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The 16 PC text colours; backgrounds take the first 8.
constexpr Rgb kPalette[16] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
                              {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
                              {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
                              {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff}};
constexpr double kLeastContrast = 4.5;  // for text of ordinary size

// Which colour pairs (colour + 16 * background) the page's grids draw.
using ColourPairs = std::array<bool, 16 * 8>;

std::string Hex(Rgb c) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex = "#";
  for (int v : {c.r, c.g, c.b}) {
    hex += kDigits[v / 16];
    hex += kDigits[v % 16];
  }
  return hex;
}

double Luminance(Rgb c) {
  const auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(Rgb a, Rgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour of the same hue and saturation at lightness l (0 to 1).
Rgb WithLightness(Rgb c, double l) {
  const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b}), spread = high - low;
  const double old_l = (high + low) / 2;
  const double s = spread == 0 ? 0 : spread / (1 - std::abs(2 * old_l - 1));
  double h = 0;
  if (spread != 0) {
    if (high == r) h = std::fmod((g - b) / spread + 6, 6);
    else if (high == g) h = (b - r) / spread + 2;
    else h = (r - g) / spread + 4;
  }
  const double chroma = (1 - std::abs(2 * l - 1)) * s;
  const double x = chroma * (1 - std::abs(std::fmod(h, 2) - 1));
  const double m = l - chroma / 2;
  double rgb[3] = {0, 0, 0};
  const int sector = static_cast<int>(h) % 6;
  const int big[6] = {0, 1, 1, 2, 2, 0}, small[6] = {1, 0, 2, 1, 0, 2};
  rgb[big[sector]] = chroma;
  rgb[small[sector]] = x;
  const auto byte = [m](double v) { return static_cast<int>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255)); };
  return {byte(rgb[0]), byte(rgb[1]), byte(rgb[2])};
}

// A PC colour as the page draws it on a background: its own shade where that
// reads at 4.5:1, else lighter (on a dark background) or darker (on a light
// one), hue kept, until it does. A colour on itself stays hidden, as on the
// caller's screen.
Rgb Readable(int color, int background) {
  const Rgb fg = kPalette[color], bg = kPalette[background];
  if (color == background || Contrast(fg, bg) >= kLeastContrast) return fg;
  const bool lighter = Contrast({255, 255, 255}, bg) >= Contrast({0, 0, 0}, bg);
  const double high = std::max({fg.r, fg.g, fg.b}) / 255.0, low = std::min({fg.r, fg.g, fg.b}) / 255.0;
  for (int step = 1;; ++step) {
    const double l = std::clamp((high + low) / 2 + (lighter ? 0.005 : -0.005) * step, 0.0, 1.0);
    const Rgb c = WithLightness(fg, l);
    if (Contrast(c, bg) >= kLeastContrast || l == 0.0 || l == 1.0) return c;
  }
}

std::string StyleSheet(const ColourPairs& drawn) {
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
      ".ansi:focus-visible{outline:2px solid #ffff55}"  // it takes the focus to scroll by keys
      ".sr{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}"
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
  for (int c = 0; c < 16; ++c) css += ".f" + std::to_string(c) + "{color:" + Hex(Readable(c, 0)) + "}";
  for (int b = 1; b < 8; ++b) css += ".g" + std::to_string(b) + "{background:" + Hex(kPalette[b]) + "}";
  // The shades that differ on a coloured background, for the pairs drawn.
  for (int b = 1; b < 8; ++b)
    for (int c = 0; c < 16; ++c)
      if (drawn[static_cast<std::size_t>(c + 16 * b)] && Readable(c, b) != Readable(c, 0))
        css += ".g" + std::to_string(b) + ".f" + std::to_string(c) + "{color:" + Hex(Readable(c, b)) + "}";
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

// The grid's rows as lines of text for screen readers: without the CP437
// line and block characters, or text drawn in its own background, which
// nobody sees; a gap of blanks between columns is read as a pause.
std::string GridLines(const std::vector<AnsiGrid::Row>& rows) {
  std::string html;
  for (const AnsiGrid::Row& row : rows) {
    std::string text;
    int blanks = 0;
    for (const AnsiGrid::Cell& cell : row) {
      const bool drawing = (cell.ch >= 0xB0 && cell.ch <= 0xDF) || cell.ch == 0xFE;
      if (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255 || drawing || cell.color == cell.background) {
        ++blanks;
        continue;
      }
      if (!text.empty() && blanks > 0) text += blanks > 1 ? ", " : " ";
      blanks = 0;
      text += static_cast<char>(cell.ch);
    }
    if (!text.empty()) html += "<p>" + HtmlText(text) + "</p>\n";
  }
  return html;
}

// The bulletin's grid, noting the colour pairs it draws. It takes the focus,
// so that a keyboard scrolls it where it is wider than the window. For
// screen readers it stands as one picture named by the label; the same facts
// follow as text: the page's table, or (without one) its lines, unseen.
std::string AnsiBlock(std::string_view bulletin, ColourPairs& drawn, std::string_view label,
                      bool with_lines = false) {
  AnsiGrid grid;
  grid.Feed(bulletin);
  const std::vector<AnsiGrid::Row> rows = grid.Rows();
  for (const AnsiGrid::Row& row : rows)
    for (const AnsiGrid::Cell& cell : row) drawn[static_cast<std::size_t>(cell.color + 16 * cell.background)] = true;
  // A line feed right after <pre> is dropped by the parser; this one is the
  // one it drops, so an empty first row stays.
  std::string html = "<pre class=\"ansi\" tabindex=\"0\" role=\"img\" aria-label=\"" + std::string(label) +
                     "\">\n" + GridHtml(rows) + "</pre>\n";
  if (with_lines) html += "<div class=\"sr\">\n" + GridLines(rows) + "</div>\n";
  return html;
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

std::string LeagueSection(const LeagueBulletin& league, ColourPairs& drawn) {
  std::string html = "<section aria-labelledby=\"league\">\n<h2 id=\"league\">League</h2>\n";
  if (league.bytes) {
    html += AnsiBlock(*league.bytes, drawn, "The league's bulletin as the BBS shows it; its lines follow as text",
                      true);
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
  ColourPairs drawn{};
  std::string body = "<h1>Jackpotter! Scoreboard</h1>\n";
  body += AnsiBlock(AnsiBulletinText(contents.header, table), drawn,
                    "The scoreboard as the BBS shows it; the same standings follow as a table");
  body += "<section aria-labelledby=\"standings\">\n<h2 id=\"standings\">Standings</h2>\n";
  body += Facts(contents.header);
  body += Standings(table);
  body += "</section>\n";
  body += HallOfFameSection(fame);
  if (league.configured) body += LeagueSection(league, drawn);
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kPolicy) + "\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<title>Jackpotter! Scoreboard</title>\n<style>" + StyleSheet(drawn) + "</style>\n</head>\n<body>\n<main>\n" +
         body + "</main>\n</body>\n</html>\n";
}
