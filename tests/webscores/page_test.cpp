// The page's grid is the ANSI bulletin as a terminal shows it, row by row
// and cell by cell; names that try to be markup stay text.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "scores/scores_support.h"
#include "webscores_support.h"

using namespace scores_test;
using namespace webscores_test;
using testing_support::AnsiScreen;

namespace {

const std::string kFortyCharacters = "Bartholomew Fitzgerald-Montgomery Junior";  // 40

std::string Players(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += PlayerLine("Player " + std::to_string(i), 90000000 - 1000 * i);
  return lines;
}

struct Board {
  const char* what;
  std::string file;
};

const std::vector<Board> kBoards = {
    {"a week under way", Header("\"Top Dog\",912500") + PlayerLine("Kim Lee", 650000, "03-20-1995") +
                             PlayerLine(kFortyCharacters, 12345678) + PlayerLine("Low Roller", 0)},
    {"a fresh installation", kSetupFile},
    {"names that try to be markup, and CP437 letters",
     Header() + PlayerLine("<script>alert(1)</script>", 700000) +
         PlayerLine(StoredName("\"><img src=x onerror=alert(1)>"), 600000) + PlayerLine("&amp;", 550000) +
         PlayerLine("Jos\x82 M\x81ller \xAB\xB2\xDB", 500000)},
    {"500 players", Header("\"Top Dog\",912500") + Players(500)},
    {"an all-time name longer than a line",
     NumberText(DayNumber("03-27-1995")) + "\r\n1\r\n\"" + std::string(75, 'N') + "\",\"01-02-1995\",2\r\n\"\",0\r\n"
     "\"\",\"\",0\r\n"},
};

}  // namespace

TEST(ScoreboardPage, GridIsTheBulletinOnATerminal) {
  for (const Board& board : kBoards) {
    SCOPED_TRACE(board.what);
    const ScoreFileContents contents = ParseScoreFile(board.file);
    const std::string page = ScoreboardPage(contents, LeagueBulletin{});
    AnsiScreen screen(600, 80);
    screen.Feed(AnsiBulletinText(contents.header, TableOf(contents)));
    const std::vector<AnsiGrid::Row> grid = CellsOf(PreBlock(page));
    ASSERT_FALSE(grid.empty());
    ExpectGridIsScreen(grid, screen);
    EXPECT_EQ(PreBlock(page, 1), "") << "no league configured, no second grid";
  }
}

TEST(ScoreboardPage, TableAndFactsHoldTheStandings) {
  const ScoreFileContents contents = ParseScoreFile(kBoards[0].file);
  const std::string page = ScoreboardPage(contents, LeagueBulletin{});
  for (const char* piece : {
           "<tr><td class=\"r\" data-label=\"Rank\">1</td><td class=\"nm\" data-label=\"Name\">Kim Lee</td>"
           "<td class=\"r sc\" data-label=\"Score\">$650,000</td>"
           "<td data-label=\"Last played\"><time datetime=\"1995-03-20\">03-20-1995</time></td></tr>",
           "<td class=\"r\" data-label=\"Rank\">2</td><td class=\"nm\" data-label=\"Name\">Bartholomew "
           "Fitzgerald-Montgomery Junior</td><td class=\"r sc\" data-label=\"Score\">$12,345,678</td>",
           "<td class=\"r\" data-label=\"Rank\">3</td><td class=\"nm\" data-label=\"Name\">Low Roller</td>"
           "<td class=\"r sc\" data-label=\"Score\">$0</td>",
           "<dt>Super jackpot</dt><dd>$200,000,000</dd>",
           "<dt>All-time high</dt><dd>Ann Old with $2,000,000 on <time datetime=\"1995-01-02\">01-02-1995</time>",
           "<dt>Last week's leader</dt><dd>Top Dog with $912,500</dd>",
           "<dt>Last jackpot winner</dt><dd>Jack Pot won $150,000,000 on <time datetime=\"1995-02-03\">",
       })
    EXPECT_NE(page.find(piece), std::string::npos) << piece;

  const std::string fresh = ScoreboardPage(ParseScoreFile(kSetupFile), LeagueBulletin{});
  for (const char* piece : {"<dd>$100,000,000</dd>", "<dt>All-time high</dt><dd>none yet</dd>",
                            "<dt>Last week's leader</dt><dd>none</dd>", "No one has played this week yet.",
                            "<h2 id=\"fame\">Hall of Fame</h2>", "No week has ended yet."})
    EXPECT_NE(fresh.find(piece), std::string::npos) << piece;
}

TEST(ScoreboardPage, CallerNamesAreTextOnly) {
  const std::string page = ScoreboardPage(ParseScoreFile(kBoards[2].file), LeagueBulletin{});
  for (const char* name : {"&lt;script&gt;alert(1)&lt;/script&gt;", "&#39;&gt;&lt;img src=x onerror=alert(1)&gt;",
                           "&amp;amp;", "Jos\xC3\xA9 M\xC3\xBCller \xC2\xBD\xE2\x96\x93\xE2\x96\x88"})
    EXPECT_NE(page.find(std::string("<td class=\"nm\" data-label=\"Name\">") + name + "</td>"), std::string::npos)
        << name;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // Only the page's own markup: every tag is one of these.
  const std::regex tag("<([a-zA-Z!][a-zA-Z0-9]*)");
  const std::set<std::string> allowed = {"!DOCTYPE", "html", "head", "meta", "title", "style", "body", "main",
                                         "h1", "h2", "pre", "span", "section", "dl", "dt", "dd", "div", "table",
                                         "caption", "thead", "tbody", "tr", "th", "td", "time", "p"};
  for (std::sregex_iterator it(page.begin(), page.end(), tag), end; it != end; ++it)
    EXPECT_TRUE(allowed.count((*it)[1])) << (*it)[0];
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "style-src 'unsafe-inline';"),
            std::string::npos);
}

TEST(WebText, EscapesAndConversions) {
  const std::vector<std::pair<std::string, std::string>> html = {
      {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"}, {"\x82\xC4", "\xC3\xA9\xE2\x94\x80"}, {"\x1B\x01", "\xE2\x86\x90\xE2\x98\xBA"}};
  for (const auto& [in, out] : html) EXPECT_EQ(HtmlText(in), out) << in;
  const std::vector<std::pair<std::string, std::string>> json = {
      {"a\"b\\c", "\"a\\\"b\\\\c\""}, {"</script>", "\"\\u003c/script\\u003e\""}, {"&amp;", "\"\\u0026amp;\""},
      {"\x82", "\"\xC3\xA9\""}, {"", "\"\""}};
  for (const auto& [in, out] : json) EXPECT_EQ(JsonString(in), out) << in;
  const std::vector<std::pair<std::string, std::optional<std::string>>> dates = {
      {"03-20-1995", "1995-03-20"}, {"02-29-1996", "1996-02-29"}, {"02-29-1995", std::nullopt},
      {"13-01-1995", std::nullopt}, {"3-20-1995", std::nullopt},   {"", std::nullopt},
      {"03/20/1995", std::nullopt}};
  for (const auto& [in, out] : dates) EXPECT_EQ(IsoDate(in), out) << in;
  EXPECT_EQ(IsoDateOfDay(DayNumber("03-27-1995")), "1995-03-27");
  EXPECT_EQ(IsoDateOfDay(DayNumber("01-01-0001")), "0001-01-01");
  EXPECT_EQ(IsoDateOfDay(DayNumber("01-01-2000")), "2000-01-01");
  EXPECT_EQ(IsoDateOfDay(0), std::nullopt);
  const std::vector<std::pair<double, std::string>> dollars = {
      {150000000, "150000000"}, {-25, "-25"}, {-0.4, "0"}, {2.5, "2"}, {1e20, "100000000000000000000"}};
  for (const auto& [in, out] : dollars) EXPECT_EQ(DollarsText(in), out) << in;
}
