// The score file: its bytes, the reading rules, malformed files, the load.
#include <gtest/gtest.h>

#include "scores_support.h"

using namespace scores_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

TEST(ScoreFileFormat, WritesQuotedTextsPlainNumbersAndCrLf) {
  ScoreHeader h;
  h.nextReset = 728744;
  h.superJackpot = 100010000;
  h.allTimeName = "Ann Old";
  h.allTimeDate = "01-02-1995";
  h.allTimeScore = 2000000;
  h.lastWeekName = "";
  h.lastWeekScore = 0;
  h.jackpotWinnerName = "Jack Pot";
  h.jackpotWinnerDate = "02-03-1995";
  h.jackpotWinnerAmount = 150000000;
  PlayerTable t;
  t.playerCount = 2;
  t.at(1) = {"Smith, John", "03-20-1995", 650000, 160000, 10000};
  t.at(2) = {"Broke Bob", "03-19-1995", 0, 0, -5};
  EXPECT_EQ(ScoreFileText(h, t, 2),
            "728744\r\n100010000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n\"\",0\r\n"
            "\"Jack Pot\",\"02-03-1995\",150000000\r\n"
            "\"Smith, John\",\"03-20-1995\",650000,160000,10000\r\n"
            "\"Broke Bob\",\"03-19-1995\",0,0,-5\r\n");
  EXPECT_EQ(ScoreFileText(h, t, 0).find("Smith"), std::string::npos);
}

TEST(ScoreFileFormat, ReadsWhatItWrites) {
  ScoreHeader h;
  h.nextReset = -3;
  h.superJackpot = 1e17;  // beyond plain digits
  h.allTimeScore = 1234.5;
  PlayerTable t;
  t.playerCount = 1;
  t.at(1) = {"A \"quoted\" name", "03-20-1995", 9999999999999999.0, 0.25, 1};
  const ScoreFileContents back = ParseScoreFile(ScoreFileText(h, t, 1));
  EXPECT_EQ(back.header.nextReset, -3);
  EXPECT_EQ(back.header.superJackpot, 1e17);
  EXPECT_EQ(back.header.allTimeScore, 1234.5);
  ASSERT_EQ(back.players.size(), 1u);
  EXPECT_EQ(back.players[0].name, "A 'quoted' name");  // a quote is kept as an apostrophe
  EXPECT_EQ(back.players[0].score, 9999999999999999.0);
  EXPECT_EQ(back.players[0].totalWinnings, 0.25);
}

TEST(ScoreFileReading, SetupFileWithBlanksAfterNumbers) {
  const ScoreFileContents c = ParseScoreFile(kSetupFile);
  EXPECT_EQ(c.header.nextReset, 0);
  EXPECT_EQ(c.header.superJackpot, 100000000);
  EXPECT_EQ(c.header.allTimeName, "");
  EXPECT_EQ(c.header.allTimeDate, "");
  EXPECT_EQ(c.header.lastWeekName, "");
  EXPECT_EQ(c.header.jackpotWinnerAmount, 0);
  EXPECT_TRUE(c.players.empty());
}

TEST(ScoreFileReading, FieldsNotLines) {
  struct Case {
    const char* what;
    std::string players;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"comma in a quoted name", "\"Smith, John\",\"03-20-1995\",1,2,3\r\n", {"Smith, John"}},
      {"Ctrl-Z after the last line", PlayerLine("A", 1) + "\x1a" + PlayerLine("B", 1), {"A"}},
      {"Ctrl-Z right after a number", "\"A\",\"x\",1,2,3\x1a", {"A"}},
      {"no line end at the end", "\"A\",\"x\",1,2,3", {"A"}},
      {"fields across lines", "\"A\",\r\n\"x\"\r\n1,\r\n2,3\r\n\"B\",\"y\",4,5,6\r\n", {"A", "B"}},
      {"blanks around fields", "  \"A\"  ,  \"x\",  1 , 2  ,3   \r\n", {"A"}},
      {"junk after a closing quote", "\"A\"junk,\"x\",1,2,3\r\n", {"A"}},
      {"unquoted text trimmed", "  Bare Name  ,03-20-1995,1,2,3\r\n", {"Bare Name"}},
      {"LF alone ends a line", "\"A\",\"x\",1,2,3\n\"B\",\"y\",4,5,6\n", {"A", "B"}},
      {"trailing blank lines", PlayerLine("A", 1) + "\r\n\r\n  \r\n", {"A"}},
  };
  for (const Case& c : cases) {
    const ScoreFileContents got = ParseScoreFile(Header() + c.players);
    std::vector<std::string> names;
    for (const auto& p : got.players) names.push_back(p.name);
    EXPECT_EQ(names, c.names) << c.what;
  }
  const auto across = ParseScoreFile(Header() + cases[4].players).players;
  EXPECT_EQ(across[0].lastPlayed, "x");
  EXPECT_EQ(across[0].totalLosses, 3);
}

TEST(ScoreFileReading, NumberForms) {
  const std::pair<const char*, double> forms[] = {
      {"500000", 500000}, {"-5", -5}, {"+7", 7}, {"12.5", 12.5}, {".5", 0.5},
      {"1E+16", 1e16},    {"2e3", 2000}, {"1.5D2", 150}, {"0 ", 0},
  };
  for (const auto& [text, value] : forms) {
    const auto c = ParseScoreFile(Header() + "\"A\",\"x\"," + text + ",0,0\r\n");
    EXPECT_EQ(c.players.at(0).score, value) << text;
  }
}

TEST(ScoreFileReading, MalformedContentsFail) {
  struct Case {
    const char* what;
    std::string bytes;
    int number;
  };
  const std::vector<Case> cases = {
      {"empty file", "", 62},
      {"header cut short", "728744\r\n100000000\r\n\"a\",\"b\",1\r\n", 62},
      {"player line cut short", Header() + "\"A\",\"x\",1,2\r\n", 62},
      {"text without its closing quote", Header() + "\"A,\"x\",1,2,3\r\n", 62},
      {"Ctrl-Z inside a player line", Header() + "\"A\",\"x\",1\x1a,2,3\r\n", 62},
      {"letters for a number", Header() + "\"A\",\"x\",lots,2,3\r\n", 13},
      {"a number with letters after it", Header() + "\"A\",\"x\",12ab,2,3\r\n", 13},
      {"an empty number", Header() + "\"A\",\"x\",,2,3\r\n", 13},
      {"a quoted number", Header() + "\"A\",\"x\",\"5\",2,3\r\n", 13},
      {"not a number at all", Header() + "\"A\",\"x\",nan,2,3\r\n", 13},
      {"letters for the reset day", "soon\r\n" + Header().substr(8), 13},
      {"reset day beyond its range", "9999999999\r\n" + Header().substr(8), 6},
  };
  for (const Case& c : cases) {
    try {
      ParseScoreFile(c.bytes);
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const host::DosError& e) {
      EXPECT_EQ(e.number(), c.number) << c.what;
    }
  }
}

TEST(ScoreFileReading, AtMost501Players) {
  std::string players;
  for (int i = 0; i < 501; ++i) players += PlayerLine("P" + std::to_string(i), 1000);
  EXPECT_EQ(ParseScoreFile(Header() + players).players.size(), 501u);
  try {
    ParseScoreFile(Header() + players + PlayerLine("One too many", 1));
    ADD_FAILURE() << "502 players read";
  } catch (const host::DosError& e) {
    EXPECT_EQ(e.number(), 9);
  }
}

TEST(LoadPlayerTable, HeaderOnlyFileGivesTheNewcomerPositionOne) {
  Visit v;
  WriteFile(kScoreFileName, Header());
  v.Load();
  EXPECT_EQ(v.door.table.playerCount, 1);
  EXPECT_EQ(v.door.table.currentPlayer, 1);
  EXPECT_TRUE(v.door.game.newPlayer);
  EXPECT_EQ(v.door.game.currentScore, 500000);
  const PlayerRecord& me = v.door.table.at(1);
  EXPECT_EQ(me.name, "John Smith");
  EXPECT_EQ(me.lastPlayed, "03-20-1995");
  EXPECT_EQ(me.score, 500000);
  EXPECT_EQ(v.File(), Header());  // nothing is written before the save
}

TEST(LoadPlayerTable, FindsTheLastRecordWithTheVeryName) {
  Visit v;
  WriteFile(kScoreFileName, Header() + PlayerLine("John Smith", 700000) + PlayerLine("JOHN SMITH", 600000) +
                                PlayerLine("John Smith", 650000) + PlayerLine("john smith", 550000));
  v.Load();
  EXPECT_TRUE(v.door.table.playerFound);
  EXPECT_EQ(v.door.table.currentPlayer, 3);
  EXPECT_EQ(v.door.game.currentScore, 650000);
  EXPECT_FALSE(v.door.game.newPlayer);
  EXPECT_EQ(v.door.table.playerCount, 4);

  Visit other("JOHN SMITH ");  // the case and a blank matter: a record of one's own
  WriteFile(kScoreFileName, Header() + PlayerLine("John Smith", 700000));
  other.Load();
  EXPECT_FALSE(other.door.table.playerFound);
  EXPECT_EQ(other.door.table.currentPlayer, 2);
}

TEST(LoadPlayerTable, ANameWithAQuoteFindsItsRecord) {
  Visit v("Bob \"Ace\" Jones");
  WriteFile(kScoreFileName, Header() + PlayerLine("Bob 'Ace' Jones", 800000));
  v.Load();
  EXPECT_TRUE(v.door.table.playerFound);
  EXPECT_EQ(v.door.game.currentScore, 800000);
}

TEST(LoadPlayerTable, FullTableMakesRoomForANewcomerInTheLastPlace) {
  Visit v;
  std::string players;
  for (int i = 1; i <= 501; ++i) players += PlayerLine("P" + std::to_string(i), 1000000 - i);
  WriteFile(kScoreFileName, Header() + players);
  v.Load();
  EXPECT_EQ(v.door.table.playerCount, 501);
  EXPECT_EQ(v.door.table.currentPlayer, 501);
  EXPECT_EQ(v.door.table.at(501).name, "John Smith");
  EXPECT_EQ(v.door.table.at(500).name, "P500");
}

TEST(LoadPlayerTable, MissingFileEndsTheVisitWithItsMessage) {
  Visit v;
  EXPECT_TRUE(testing_support::EndsVisit([&] { v.Load(); }));
  EXPECT_EQ(v.ErrorLog(), "Error: JACKPOTR.SCO file not found on 03-20-1995 at 14:05:09\r\n");
  EXPECT_FALSE(pc::FileExists(kScoreFileName));
}

TEST(LoadPlayerTable, MalformedFileGoesToTheErrorTrapAndIsLeftAlone) {
  Visit v("John Smith", true);
  const std::string bad = Header() + "\"A\",\"x\",lots,2,3\r\n";
  WriteFile(kScoreFileName, bad);
  EXPECT_TRUE(testing_support::EndsVisit([&] { v.Load(); }));
  EXPECT_EQ(v.ErrorLog(), "Jackpotter! ERROR 13 at line 100 on 03-20-1995 at 14:05:09\r\n");
  EXPECT_NE(v.port.sent.find("Please notify SYSOP"), std::string::npos);
  EXPECT_EQ(v.File(), bad);

  Visit w;  // too many players: the same way, never a write past the table
  std::string players;
  for (int i = 0; i < 600; ++i) players += PlayerLine("P" + std::to_string(i), 1000);
  WriteFile(kScoreFileName, Header() + players);
  EXPECT_TRUE(testing_support::EndsVisit([&] { w.Load(); }));
  EXPECT_EQ(w.ErrorLog(), "Jackpotter! ERROR 9 at line 100 on 03-20-1995 at 14:05:09\r\n");
  EXPECT_EQ(w.File(), Header() + players);
}

TEST(ReadScoreFileShared, ReadsWithoutAVisitAndFailsAsTheLoadDoes) {
  Visit visit;
  EXPECT_THROW(ReadScoreFileShared(), host::DosError);  // no file yet
  testing_support::WriteFile(kScoreFileName, Header() + PlayerLine("Ann", 700000) + PlayerLine("Bob", 9));
  const ScoreFileContents contents = ReadScoreFileShared();
  const PlayerTable table = TableOf(contents);
  ASSERT_EQ(table.playerCount, 2);
  EXPECT_EQ(table.at(2).name, "Bob");
  EXPECT_EQ(contents.header.jackpotWinnerName, "Jack Pot");
  testing_support::WriteFile(kScoreFileName, Header() + "\"Ann\",\"x\",notanumber,0,0\r\n");
  EXPECT_THROW(ReadScoreFileShared(), host::DosError);
}
