// The bulletin files: their bytes, their paths, a path that is not there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "scores_support.h"

using namespace scores_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

const std::string ESC = "\x1b";

std::string Lines(int n) { return std::string(static_cast<std::size_t>(n), '\xC4'); }
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// The text bulletin draws its rules with these 38 dashes.
const std::string kDashes(38, '-');

// The bulletin builders take only a header and a table, so these tests need no Door or Visit.
struct Board {
  ScoreHeader header;
  PlayerTable table;
};

Board TwoPlayers() {
  Board b;
  b.header.allTimeName = "Ann Old";
  b.header.allTimeDate = "01-02-1995";
  b.header.allTimeScore = 2000000;
  b.header.lastWeekName = "Top Dog";
  b.header.lastWeekScore = 912500;
  b.table.playerCount = 2;
  b.table.at(1) = {"Kim Lee", "03-20-1995", 650000, 0, 0};
  // This 44-character name is cut to 32 characters in the ANSI bulletin and to 22 in the text one.
  b.table.at(2) = {"A Very Long Name That Goes On And On Forever", "03-19-1995", 12345678, 0, 0};
  return b;
}

// Each heading is preceded by its own escape sequence, and both ANSI expectations share this line.
const std::string kHeads = ESC + "[1;37;40m  Rank " + ESC + "[1;31;40m   Last Played" + ESC +
                           "[1;36;40m    Name                  " + ESC + "[1;32;40m              Score\r\n";
const std::string kUnderline = ESC + "[1;37;40m " + Lines(6) + "   " + Lines(11) + "    " + Lines(22) +
                               "       " + Lines(20) + "\r\n";
const std::string kClosing = ESC + "[1;37;40m " + Lines(73) + "\r\n";
// Clearing the screen with ESC[2J comes first. The 22-character title is centred with (80 - 22) /
// 2 = 29 blanks, and each blank line is written as a bare CR followed by CR LF.
const std::string kAnsiTop = ESC + "[2J" + ESC + "[1;33;40m\r\n" + Blanks(29) + "Jackpotter! Scoreboard\r\n\r\r\n" +
                             ESC + "[1;5;31;40m" + Blanks(30) + "ALL TIME HIGH SCORER\r\n" + ESC + "[0;1;37;40m" +
                             Blanks(30) + Lines(20) + "\r\n";

}  // namespace

TEST(Bulletins, AnsiBulletinByteForByte) {
  const Board b = TwoPlayers();
  const std::string expected =
      kAnsiTop + ESC + "[1;36;40m" + Blanks(22) + "Ann Old" + ESC + "[0;37;40m on " + ESC + "[1;37;40m01-02-1995" + ESC +
      "[0;37;40m with " + ESC + "[1;32;40m$2,000,000\r\n\r\r\n" + ESC + "[0;37;40m" + Blanks(16) +
      "Last Week's High Scorer, " + ESC + "[1;36;40mTop Dog" + ESC + "[0;37;40m, with " + ESC +
      "[1;32;40m$912,500\r\n\r\r\n" + kHeads + kUnderline + ESC + "[0;37;40m    1      " + ESC +
      "[1;37;40m03-20-1995    " + ESC + "[1;36;40mKim Lee" + Blanks(31) + ESC + "[1;32;40m$650,000\r\n" + ESC +
      "[0;37;40m    2      " + ESC + "[1;37;40m03-19-1995    " + ESC + "[1;36;40mA Very Long Name That Goes On An" +
      Blanks(3) + ESC + "[1;32;40m$12,345,678\r\n" + kClosing;
  // The whole bulletin must match byte for byte, escape sequences and line ends included.
  EXPECT_EQ(AnsiBulletinText(b.header, b.table), expected);
}

TEST(Bulletins, TextBulletinByteForByte) {
  const Board b = TwoPlayers();
  // The text bulletin opens with a form feed. Each heading stands on its own line ending in " - ",
  // with its value two blanks in on the next line. Amounts end in column 36: "Kim Lee - " plus 18
  // blanks is 28 characters, then 8 for "$650,000".
  EXPECT_EQ(TextBulletinText(b.header, b.table),
            "\f\r\n        Jackpotter! Scoreboard\r\n" + kDashes + "\r\n  ALL TIME HIGH SCORER - \r\n" +
                "  Ann Old with $2,000,000\r\n" + kDashes + "\r\n  Last Week's High Scorer - \r\n" +
                "  Top Dog with $912,500\r\n" + kDashes + "\r\n" + "Kim Lee - " + Blanks(18) + "$650,000\r\n" +
                "A Very Long Name That  - $12,345,678\r\n" + kDashes + "\r\n");
}

TEST(Bulletins, FreshInstallationHasNoLastWeekAndAnEmptyAllTimeLine) {
  const Board b;  // empty names and dates, zero amounts, no players
  // The empty all-time line " on  with $0" is 12 characters long, giving (80 - 12) / 2 = 34
  // centring blanks. The last-week line is left out entirely and no player rows appear.
  EXPECT_EQ(AnsiBulletinText(b.header, b.table),
            kAnsiTop + ESC + "[1;36;40m" + Blanks(34) + ESC + "[0;37;40m on " + ESC + "[1;37;40m" + ESC +
                "[0;37;40m with " + ESC + "[1;32;40m$0\r\n\r\r\n" + kHeads + kUnderline + kClosing);
  // The text form keeps the all-time value line with an empty name, but drops the whole last-week
  // section.
  EXPECT_EQ(TextBulletinText(b.header, b.table),
            "\f\r\n        Jackpotter! Scoreboard\r\n" + kDashes + "\r\n  ALL TIME HIGH SCORER - \r\n" +
                "   with $0\r\n" + kDashes + "\r\n" + kDashes + "\r\n");
}

TEST(Bulletins, AVeryLongNameGetsNoCentringBlanks) {
  Board b;
  b.header.allTimeName = std::string(70, 'N');  // with " on  with $0": 82 characters
  // At 82 characters the line is wider than the screen, so the name follows its escape sequence
  // directly.
  EXPECT_NE(AnsiBulletinText(b.header, b.table).find(ESC + "[1;36;40m" + b.header.allTimeName), std::string::npos);
}

TEST(WriteBulletins, WrittenAtTheirPathsAfterTheSave) {
  Visit v;
  std::filesystem::create_directories("bbs/gen");
  // Directory names in bulletin paths match existing directories whatever their case, and the file
  // keeps the case given.
  v.door.visit.ansiBulletinPath = v.dir.path() + "/BBS/GEN/JACKPOT.ANS";  // names are case-blind
  v.door.visit.asciiBulletinPath = v.dir.path() + "/bbs/gen/jackpot.asc";
  std::string players;
  for (int i = 1; i <= 500; ++i) players += PlayerLine("P" + std::to_string(i), 1000000 - 100 * i);
  WriteFile(kScoreFileName, Header() + players);
  v.Load();
  v.door.game.currentScore = 1;
  SaveScores(v.door);
  const std::string ansi = ReadFile("bbs/gen/JACKPOT.ANS");
  const std::string text = ReadFile("bbs/gen/jackpot.asc");
  EXPECT_EQ(ansi, AnsiBulletinText(v.door.header, v.door.table));
  EXPECT_EQ(text, TextBulletinText(v.door.header, v.door.table));
  // No rank 501 appears in the ANSI bulletin.
  EXPECT_NE(ansi.find("  500      "), std::string::npos);
  EXPECT_EQ(ansi.find("  501      "), std::string::npos);
  // The text bulletin has 507 line ends: 500 rows plus seven heading and rule lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 500 + 7);
  // Only the two bulletins are left in the directory, with no other files beside them.
  EXPECT_EQ(testing_support::FileNames("bbs/gen"), (std::vector<std::string>{"JACKPOT.ANS", "jackpot.asc"}));
}

TEST(WriteBulletins, EmptyPathsWriteNothing) {
  for (const bool text_only : {false, true}) {
    Visit v;
    // An empty path writes no bulletin, and a set text path alone writes only that one.
    if (text_only) v.door.visit.asciiBulletinPath = "JACKPOT.ASC";
    WriteFile(kScoreFileName, Header());
    v.Load();
    v.door.game.currentScore = 500000;
    SaveScores(v.door);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(".")) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    const std::vector<std::string> expected =
        text_only ? std::vector<std::string>{"JACKPOT.ASC", "JACKPOTR.LCK", "JACKPOTR.SCO"}
                  : std::vector<std::string>{"JACKPOTR.LCK", "JACKPOTR.SCO"};
    EXPECT_EQ(files, expected);
  }
}

TEST(WriteBulletins, AMissingDirectoryCostsTheBulletinsOnly) {
  Visit v("John Smith", true);
  v.door.visit.ansiBulletinPath = "NOWHERE/JACKPOT.ANS";
  v.door.visit.asciiBulletinPath = "JACKPOT.ASC";
  WriteFile(kScoreFileName, Header());
  v.Load();
  v.door.game.currentScore = 600000;
  // The visit goes on after the failure.
  EXPECT_FALSE(testing_support::EndsVisit([&] { SaveScores(v.door); }));
  // The failure takes one error-log line giving the DOS error text and the path as configured.
  EXPECT_EQ(v.ErrorLog(), "Error: 'Path Not Found' writing bulletins to 'NOWHERE/JACKPOT.ANS' on 03-20-1995 at 14:05:09\r\n");
  EXPECT_FALSE(std::filesystem::exists("JACKPOT.ASC"));  // the text one is given up too
  // The scores are still saved with the caller's new score.
  EXPECT_EQ(v.Contents().players.at(0).score, 600000);
  EXPECT_EQ(v.port.sent, "");  // the caller notices nothing
}

TEST(WriteBulletins, APathThatNamesADirectoryLeavesNothingBehind) {
  Visit v;
  std::filesystem::create_directories("gen");
  v.door.visit.asciiBulletinPath = "gen";
  WriteFile(kScoreFileName, Header());
  v.Load();
  v.door.game.currentScore = 600000;
  SaveScores(v.door);
  // A path that names a directory is reported as 'Path Not Found'.
  EXPECT_EQ(v.ErrorLog(), "Error: 'Path Not Found' writing bulletins to 'gen' on 03-20-1995 at 14:05:09\r\n");
  EXPECT_TRUE(std::filesystem::is_directory("gen"));
  // The directory stays as it was, and the listing holds only the lock file, the score file, the
  // error log and the directory.
  EXPECT_EQ(testing_support::FileNames("."), (std::vector<std::string>{"JACKPOTR.LCK", "JACKPOTR.SCO", "JackPotr.ERR", "gen"}));
}
