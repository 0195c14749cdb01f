// The scoreboard and the stats screen.
#include <gtest/gtest.h>

#include "host/hardware/keyboard.h"
#include "scores_support.h"

using namespace scores_test;
using testing_support::AttributeAt;
using testing_support::ScreenRow;

namespace {

// ScreenRow returns full 80-column rows, so expected text is padded with Row before comparing.
std::string Lines(int n) { return std::string(static_cast<std::size_t>(n), '\xC4'); }
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string Row(const std::string& text) { return PadRight(text, 80); }

// Entries are one-based, and scores of 1000000 - i put player 1 first at $999,999 with the list
// already in falling order.
void Fill(Door& door, int players) {
  door.header.allTimeName = "Ann Old";
  door.header.allTimeDate = "01-02-1995";
  door.header.allTimeScore = 2000000;
  door.table.playerCount = static_cast<std::int16_t>(players);
  for (int i = 1; i <= players; ++i)
    door.table.at(i) = {"Player " + std::to_string(i), "03-20-1995", 1000000.0 - i, 0, 0};
}

}  // namespace

TEST(Scoreboard, AnsiLayoutOnTheLocalScreen) {
  Visit v;
  Fill(v.door, 2);
  v.door.header.lastWeekName = "Top Dog";
  v.door.header.lastWeekScore = 912500;
  v.door.table.at(1) = {"Kim Lee", "03-20-1995", 650000, 0, 0};
  // A 30-character name fits in full, while a 40-character name is cut to 32.
  v.door.table.at(2) = {std::string(30, 'T'), "03-19-1995", 12345678, 0, 0};
  v.door.table.at(3) = {std::string(40, 'F'), "03-18-1995", 12345678, 0, 0};
  // Raising the count past Fill's two players brings the third entry into the table.
  v.door.table.playerCount = 3;
  ShowScoreboard(v.door);
  // The centring blanks follow the rule CenterText checks. The 37-character all-time line gives
  // 21.5, so 22, and the 47-character last-week line gives 16.5, so 16.
  const std::vector<std::string> expected = {
      Blanks(26) + "Jackpotter! Game Scoreboard",
      "",
      Blanks(30) + "ALL TIME HIGH SCORER",
      Blanks(30) + Lines(20),
      Blanks(22) + "Ann Old on 01-02-1995 with $2,000,000",
      "",
      Blanks(16) + "Last Week's High Scorer, Top Dog, with $912,500",
      "",
      "  Rank    Last Played    Name                                Score",
      " " + Lines(6) + "   " + Lines(11) + "    " + Lines(22) + "       " + Lines(20),
      "    1      03-20-1995    Kim Lee" + Blanks(31) + "$650,000",
      "    2      03-19-1995    " + std::string(30, 'T') + Blanks(5) + "$12,345,678",
      "    3      03-18-1995    " + std::string(32, 'F') + Blanks(3) + "$12,345,678",
      " " + Lines(73),
      "",
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ScreenRow(int(i) + 1), Row(expected[i])) << i + 1;
  EXPECT_EQ(ScreenRow(16), Row(""));
  EXPECT_EQ(AttributeAt(1, 27), 14);
  EXPECT_EQ(AttributeAt(5, 23), 11);   // the name
  EXPECT_EQ(AttributeAt(5, 30), 7);    // " on "
  EXPECT_EQ(AttributeAt(5, 34), 15);   // the date
  EXPECT_EQ(AttributeAt(5, 50), 10);   // the amount
  EXPECT_EQ(AttributeAt(11, 5), 7);    // rank
  EXPECT_EQ(AttributeAt(11, 12), 15);  // date
  EXPECT_EQ(AttributeAt(11, 26), 11);  // name
  EXPECT_EQ(AttributeAt(11, 64), 10);  // amount
  // Every amount ends in column 71: "$650,000" starts at index 63, and "$12,345,678" starts at
  // index 60.
  EXPECT_EQ(ScreenRow(11).find('$'), 63u);  // amounts end in one column
  EXPECT_EQ(ScreenRow(12).find('$'), 60u);
}

TEST(Scoreboard, EmptyTableAndNoLastWeek) {
  Visit v;
  Fill(v.door, 0);
  ShowScoreboard(v.door);
  // With no last-week name its line is left out, but the blank line after it stays. The headings
  // therefore move up one row to row 8.
  EXPECT_EQ(ScreenRow(6), Row(""));  // the empty line after the missing last-week line
  EXPECT_EQ(ScreenRow(7), Row(""));
  EXPECT_EQ(ScreenRow(8), Row("  Rank    Last Played    Name                                Score"));
  EXPECT_EQ(ScreenRow(9).substr(0, 8), " " + Lines(6) + " ");
  // With no players the closing rule follows the underline directly.
  EXPECT_EQ(ScreenRow(10), Row(" " + Lines(73)));
  EXPECT_EQ(ScreenRow(11), Row(""));
}

TEST(Scoreboard, TextLayout) {
  Visit v;
  SetTextMode(v.door);
  Fill(v.door, 2);
  // Overwriting the second entry gives a lower score to compare against player 1.
  v.door.table.at(2) = {"Kim Lee", "03-20-1995", 500000, 0, 0};
  ShowScoreboard(v.door);
  EXPECT_EQ(ScreenRow(1), Row("      Jackpotter! Game Scoreboard"));
  EXPECT_EQ(ScreenRow(2), Row(std::string(38, '-')));
  // Text mode has no all-time or last-week lines on screen. Each row is "name - " padded to 28
  // characters, so every amount starts in column 29.
  EXPECT_EQ(ScreenRow(3), Row("Player 1 - " + Blanks(17) + "$999,999"));
  EXPECT_EQ(ScreenRow(4).substr(0, 36), "Kim Lee - " + Blanks(18) + "$500,000");  // columns 29 to 36
  EXPECT_EQ(ScreenRow(5), Row(std::string(38, '-')));
}

TEST(Scoreboard, StopEndsTheListAtThePromptNonstopShowsTheRest) {
  for (const std::string answer : {"s\r", "n\r"}) {
    // Thirty players are more than fit before the paging prompt, so the answer decides what
    // follows.
    Visit v("Kim Lee", true);
    Fill(v.door, 30);
    v.port.incoming = answer;
    ShowScoreboard(v.door);
    const std::string& sent = v.port.sent;
    // Nine lines of headings, so the 22nd line, and the prompt, come with row 13.
    EXPECT_NE(sent.find("Player 13 "), std::string::npos) << answer;
    EXPECT_NE(sent.find(" - More - "), std::string::npos);
    const bool stopped = answer == "s\r";
    // "s" leaves off every row after 13 and the closing rule, while "n" shows all 30 with the
    // rule.
    EXPECT_EQ(sent.find("Player 14 ") == std::string::npos, stopped) << answer;
    EXPECT_EQ(sent.find("Player 30 ") == std::string::npos, stopped) << answer;
    EXPECT_EQ(sent.find(Lines(73)) == std::string::npos, stopped) << answer;
    // The stop request is cleared whichever answer is given, so later output is not cut short.
    EXPECT_FALSE(v.door.con.stopRequested);
    // After a stop the prompt is erased with backspace, blank, backspace. Going on instead ends
    // with one empty line.
    EXPECT_TRUE(sent.ends_with(stopped ? "\b \b\r\n" : "\r\n\r\n")) << answer;  // one empty line
  }
}

TEST(Stats, TheCallersRecord) {
  Visit v;
  Fill(v.door, 3);
  v.door.table.at(2) = {"Kim Lee", "03-20-1995", 650000, 1234567, 89};
  // ShowStats shows the entry that currentPlayer selects, and its heading date is that entry's
  // last-played date.
  v.door.table.currentPlayer = 2;
  ShowStats(v.door);
  const std::vector<std::string> expected = {
      "Your Stats as of 03-20-1995", Lines(28), "Score: $650,000", "Total Winnings: $1,234,567",
      "Total Losses: $89", Lines(28), "", ""};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ScreenRow(int(i) + 1), Row(expected[i])) << i + 1;
  EXPECT_EQ(AttributeAt(1, 6), 14);
  EXPECT_EQ(AttributeAt(3, 8), 10);
  EXPECT_EQ(AttributeAt(5, 1), 12);
  EXPECT_EQ(AttributeAt(5, 15), 12);

  SetTextMode(v.door);
  ShowStats(v.door);
  // In text mode the 28-character rule is drawn with dashes.
  EXPECT_EQ(ScreenRow(10), Row(std::string(28, '-')));
}

TEST(Stats, ANewcomerFromTheMenu) {
  Visit v;
  testing_support::WriteFile(kScoreFileName, Header());
  // A caller not yet in the file is shown a starting score of $500,000 and zero totals.
  v.Load();
  ShowStats(v.door);
  EXPECT_EQ(ScreenRow(3), Row("Score: $500,000"));
  EXPECT_EQ(ScreenRow(4), Row("Total Winnings: $0"));
  EXPECT_EQ(ScreenRow(5), Row("Total Losses: $0"));
}

// Reader mode: a sentence a player and a paging prompt in words, answered
// with a line end instead of backspaces.
TEST(Scoreboard, ReaderModeSaysEachRowAndPagesInWords) {
  for (const std::string answer : {"s\r", "c\r"}) {
    Visit v("Kim Lee", true);
    SetReaderMode(v.door);
    Fill(v.door, 30);
    // The answer line is echoed after the prompt and followed by a line end.
    v.port.incoming = answer;
    ShowScoreboard(v.door);
    const std::string& sent = v.port.sent;
    EXPECT_EQ(sent.rfind("\r\nJackpotter! scoreboard, 30 players.\r\n"
                         "All-time high scorer: Ann Old, with $2,000,000 on 01-02-1995.\r\n"
                         "Rank 1: Player 1, $999,999, last played 03-20-1995.\r\n",
                         0),
              0u)
        << sent;
    EXPECT_NE(sent.find("Rank 20: Player 20, $999,980, last played 03-20-1995.\r\n"
                        "More follows. Type C to continue, S to stop, or N to go on without stopping: " +
                        answer.substr(0, 1) + "\r\n"),
              std::string::npos)
        << sent;
    const bool stopped = answer == "s\r";
    // "c" goes on to rank 30 and the closing sentence, while "s" ends the list at the prompt.
    EXPECT_EQ(sent.find("Rank 30: ") == std::string::npos, stopped);
    EXPECT_EQ(sent.find("End of the scoreboard.") == std::string::npos, stopped);
    // Reader output holds only printable ASCII, carriage returns and line feeds.
    for (char c : sent) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= ' ' && c < 0x7F)) << int{c};
  }
}
