// The hall of fame: its lines, the weekly reset that appends them, a file
// that is missing or damaged, and its two bulletins.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "scores/hall_of_fame.h"
#include "scores_support.h"

using namespace scores_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// A reset is due on Monday 03-20-1995; the week that ends began 03-13-1995.
std::string DueHeader() {
  return NumberText(DayNumber("03-20-1995")) +
         "\r\n250000000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n\"Old Leader\",800000\r\n"
         "\"Jack Pot\",\"02-03-1995\",150000000\r\n";
}

const std::string kTopDogWeek = "\"03-13-1995\",\"03-19-1995\",\"Top Dog\",912500,250000000,3\r\n";
const std::string kEarlierWeek = "\"03-06-1995\",\"03-12-1995\",\"Smith, John Q.\",750000,240000000,1\r\n";

std::string DueFile() {
  return DueHeader() + PlayerLine("Top Dog", 912500, "03-18-1995") + PlayerLine("Kim Lee", 600000) +
         PlayerLine("Low Guy", 100);
}

std::string Fixture(const std::string& name) { return ReadFile(std::string(FIXTURES_DIR) + "/scores/" + name); }

}  // namespace

TEST(HallOfFameFile, NamesWithCommasBlanksAndQuotesSurvive) {
  struct Case {
    const char* name;
    const char* stored;  // as read back
  };
  for (const Case& c : {Case{"Top Dog", "Top Dog"}, Case{"Smith, John Q.", "Smith, John Q."},
                        Case{"  two  blanks  ", "  two  blanks  "}, Case{"O\"Brien", "O'Brien"},
                        Case{"", ""}, Case{"\x8E\x99 Cp437", "\x8E\x99 Cp437"}}) {
    const FamedWeek week{"03-13-1995", "03-19-1995", c.name, 912500, 250000000, 12};
    const std::string line = HallOfFameLine(week);
    const std::vector<FamedWeek> read = ParseHallOfFame(line + kEarlierWeek);
    ASSERT_EQ(read.size(), 2u) << line;
    EXPECT_EQ(read[0].winner, c.stored) << line;
    EXPECT_EQ(read[0].firstDay, "03-13-1995");
    EXPECT_EQ(read[0].lastDay, "03-19-1995");
    EXPECT_EQ(read[0].score, 912500);
    EXPECT_EQ(read[0].superJackpot, 250000000);
    EXPECT_EQ(read[0].players, 12);
    EXPECT_EQ(read[1].winner, "Smith, John Q.");
  }
  EXPECT_EQ(HallOfFameLine({"03-13-1995", "03-19-1995", "Top Dog", 912500, 250000000, 3}), kTopDogWeek);
}

TEST(HallOfFameFile, ReadsWhatAnEditorLeavesAndRefusesWhatIsNotAWeek) {
  // LF alone, blank lines, blanks around fields, a Ctrl-Z and what follows it.
  const auto weeks = ParseHallOfFame("\n" + kEarlierWeek + "\r\n  \"03-13-1995\"  ,\"03-19-1995\", Top Dog ,912500 , "
                                     "250000000,3\n\x1a" "anything");
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(weeks[1].winner, "Top Dog");
  EXPECT_TRUE(ParseHallOfFame("").empty());

  struct Case {
    const char* what;
    std::string line;
  };
  for (const Case& c : {Case{"five fields", "\"03-13-1995\",\"03-19-1995\",\"Top Dog\",912500,250000000"},
                        Case{"seven fields", "\"03-13-1995\",\"03-19-1995\",\"Top Dog\",912500,250000000,3,4"},
                        Case{"a date of another form", "\"1995-03-13\",\"03-19-1995\",\"Top Dog\",912500,250000000,3"},
                        Case{"a month 13", "\"13-13-1995\",\"03-19-1995\",\"Top Dog\",912500,250000000,3"},
                        Case{"letters for a score", "\"03-13-1995\",\"03-19-1995\",\"Top Dog\",lots,250000000,3"},
                        Case{"no players", "\"03-13-1995\",\"03-19-1995\",\"Top Dog\",912500,250000000,0"},
                        Case{"half a player", "\"03-13-1995\",\"03-19-1995\",\"Top Dog\",912500,250000000,1.5"},
                        Case{"an open quote", "\"03-13-1995\",\"03-19-1995\",\"Top Dog,912500,250000000,3"},
                        Case{"text after a quote", "\"03-13-1995\",\"03-19-1995\",\"Top\" Dog,912500,250000000,3"},
                        Case{"binary junk", std::string("\x00\x01\x02\xff", 4)}}) {
    try {
      ParseHallOfFame(kEarlierWeek + c.line + "\r\n");
      ADD_FAILURE() << c.what << " was read as a week";
    } catch (const host::DosError& e) {
      EXPECT_NE(std::string(e.what()).find("JACKPOTR.HOF line 2: "), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(HallOfFameReset, TheResetAppendsTheWeekItEnds) {
  Visit v("Kim Lee");
  WriteFile(kHallOfFameFileName, kEarlierWeek);
  WriteFile(kScoreFileName, DueFile());
  v.Load();
  EXPECT_EQ(ReadFile(kHallOfFameFileName), kEarlierWeek + kTopDogWeek);
  // Nothing of the reset itself changed.
  EXPECT_EQ(v.File(), NumberText(DayNumber("03-27-1995")) +
                          "\r\n250000000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n\"Top Dog\",912500\r\n"
                          "\"Jack Pot\",\"02-03-1995\",150000000\r\n");
  EXPECT_FALSE(std::filesystem::exists("JackPotr.ERR")) << v.ErrorLog();

  // The next visit of the same week finds it begun: no second line.
  LoadPlayerTable(v.door);
  EXPECT_EQ(ReadFile(kHallOfFameFileName), kEarlierWeek + kTopDogWeek);
}

TEST(HallOfFameReset, TheWeeksDatesComeFromTheResetDayNotTheVisitsDay) {
  // Nobody played for two weeks: the week that ended is still the one
  // before the reset day the file held.
  Visit v("Kim Lee", false, "1995-04-05 10:00:00");
  WriteFile(kHallOfFameFileName, "");
  WriteFile(kScoreFileName, DueFile());
  v.Load();
  EXPECT_EQ(ReadFile(kHallOfFameFileName), kTopDogWeek);
}

TEST(HallOfFameReset, AWeekNobodyPlayedAddsNoLine) {
  Visit v;
  WriteFile(kHallOfFameFileName, kEarlierWeek);
  WriteFile(kScoreFileName, DueHeader());
  v.Load();
  EXPECT_EQ(ReadFile(kHallOfFameFileName), kEarlierWeek);
  // The first visit after installation neither, and makes no file.
  Visit first;
  WriteFile(kScoreFileName, kSetupFile);
  first.Load();
  EXPECT_FALSE(std::filesystem::exists(kHallOfFameFileName));
  EXPECT_FALSE(std::filesystem::exists("JackPotr.ERR")) << first.ErrorLog();
}

// A board upgraded from a release without a hall of fame starts one
// quietly; only a damaged file is worth a line.
TEST(HallOfFameReset, AMissingFileIsStartedAnewQuietlyADamagedOneWithOneLogLine) {
  struct Case {
    const char* what;
    bool present;
    std::string bytes;
    const char* logged;  // the error log's one line, or "" for none
    const char* kept;  // the damaged file beside the new one, or ""
  };
  for (const Case& c : {Case{"missing", false, "", "", ""},
                        Case{"damaged", true, kEarlierWeek + "\"03-13-1995\",garbage\r\n",
                             "Error: JACKPOTR.HOF is damaged (JACKPOTR.HOF line 2: 6 fields expected, 2 found); kept "
                             "as JACKPOTR.HOF.BAD; a new hall of fame begins with the week of 03-13-1995 on "
                             "03-20-1995 at 14:05:09",
                             "JACKPOTR.HOF.BAD"}}) {
    SCOPED_TRACE(c.what);
    Visit v("Kim Lee");
    if (c.present) WriteFile(kHallOfFameFileName, c.bytes);
    WriteFile(kScoreFileName, DueFile());
    v.Load();  // the visit goes on
    EXPECT_EQ(v.door.table.playerCount, 1);
    EXPECT_EQ(ReadFile(kHallOfFameFileName), kTopDogWeek);
    EXPECT_EQ(v.ErrorLog(), *c.logged ? std::string(c.logged) + "\r\n" : "");
    if (*c.kept) {
      EXPECT_EQ(ReadFile(c.kept), c.bytes);
    }
  }
}

TEST(HallOfFameReset, AFileThatCannotBeWrittenCostsALogLineNotTheVisit) {
  Visit v("Kim Lee");
  WriteFile(kScoreFileName, DueFile());
  // Every name a new hall of fame could be made under is taken.
  std::filesystem::create_directory(".JACKPOTR.HOF.taken000.new");
  host::SetNewNameLetters([] { return std::string("taken000"); });
  v.Load();
  host::SetNewNameLetters(nullptr);
  EXPECT_EQ(v.door.header.lastWeekName, "Top Dog");
  EXPECT_EQ(v.Contents().header.lastWeekName, "Top Dog");
  const std::string log = v.ErrorLog();
  EXPECT_EQ(log.rfind("Error: JACKPOTR.HOF not written (", 0), 0u) << log;
  EXPECT_NE(log.find("the week of 03-13-1995 is not in it"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST(HallOfFameReset, AWeekResetAgainTakesTheLineOfItsFirstReset) {
  // A score file put back from a copy resets the same week once more.
  Visit v("Kim Lee");
  WriteFile(kHallOfFameFileName, kEarlierWeek + "\"03-13-1995\",\"03-19-1995\",\"Early Bird\",510000,249000000,1\r\n");
  WriteFile(kScoreFileName, DueFile());
  v.Load();
  EXPECT_EQ(ReadFile(kHallOfFameFileName), kEarlierWeek + kTopDogWeek);
}

TEST(HallOfFameBulletins, ByteForByteAsTheFixtures) {
  const std::vector<FamedWeek> weeks = ParseHallOfFame(Fixture("JACKPOTR.HOF"));
  ASSERT_EQ(weeks.size(), 3u);
  EXPECT_EQ(HallOfFameAnsiBulletin(weeks), Fixture("expected-hof.ans"));
  EXPECT_EQ(HallOfFameTextBulletin(weeks), Fixture("expected-hof.asc"));
  EXPECT_EQ(HallOfFameAnsiBulletin({}), Fixture("expected-hof-empty.ans"));
  EXPECT_EQ(HallOfFameTextBulletin({}), Fixture("expected-hof-empty.asc"));
}
