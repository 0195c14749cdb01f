// The weekly reset and the once-a-day rule.
#include <gtest/gtest.h>

#include "host/hardware/keyboard.h"
#include "scores_support.h"

using namespace scores_test;
using testing_support::WriteFile;

namespace {

// A header whose reset fell due on an earlier Monday.
std::string DueHeader(const std::string& reset_day = "03-13-1995") {
  return NumberText(DayNumber(reset_day)) +
         "\r\n200000000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n\"Old Leader\",800000\r\n"
         "\"Jack Pot\",\"02-03-1995\",150000000\r\n";
}

// True when the caller was refused: the door closed and the check said so,
// or the visit ended on the way (a hang-up at the refusal).
bool Refused(Door& door) {
  bool may_play = true;
  const bool ended = testing_support::EndsVisit([&] { may_play = EnforceOncePerDay(door); });
  return ended || !may_play;
}

}  // namespace

TEST(WeeklyReset, RemembersTheLeaderAndDropsEveryPlayer) {
  Visit v("Kim Lee");
  WriteFile(kScoreFileName, DueHeader() + PlayerLine("Top Dog", 912500, "03-18-1995", 500000, 87500) +
                                PlayerLine("Kim Lee", 600000) + PlayerLine("Low Guy", 100));
  v.Load();
  EXPECT_EQ(v.File(), NumberText(DayNumber("03-27-1995")) +
                          "\r\n200000000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n\"Top Dog\",912500\r\n"
                          "\"Jack Pot\",\"02-03-1995\",150000000\r\n");
  EXPECT_EQ(v.door.header.lastWeekName, "Top Dog");
  EXPECT_EQ(v.door.header.lastWeekScore, 912500);
  // The caller's old record went with the rest: a fresh start.
  EXPECT_EQ(v.door.table.playerCount, 1);
  EXPECT_TRUE(v.door.game.newPlayer);
  EXPECT_EQ(v.door.game.currentScore, 500000);
}

TEST(WeeklyReset, NextResetDayFollowsTheVisitsDay) {
  struct Case {
    const char* now;
    const char* reset_due;
    const char* next;
  };
  for (const Case& c : {Case{"1995-03-20 08:00:00", "03-20-1995", "03-27-1995"},  // on the Monday
                        Case{"1995-03-19 08:00:00", "03-13-1995", "03-20-1995"},  // a Sunday, late
                        Case{"1995-03-23 08:00:00", "03-13-1995", "03-27-1995"},
                        Case{"1995-03-20 08:00:00", "01-01-1900", "03-27-1995"}}) {
    Visit v("Kim Lee", false, c.now);
    WriteFile(kScoreFileName, DueHeader(c.reset_due));
    v.Load();
    EXPECT_EQ(v.door.header.nextReset, DayNumber(c.next)) << c.now;
    EXPECT_EQ(v.Contents().header.nextReset, DayNumber(c.next)) << c.now;
  }
}

TEST(WeeklyReset, NotBeforeTheResetDay) {
  Visit v("Kim Lee", false, "1995-03-19 23:59:59");  // the Sunday before
  const std::string file = DueHeader("03-20-1995") + PlayerLine("Top Dog", 912500);
  WriteFile(kScoreFileName, file);
  v.Load();
  EXPECT_EQ(v.File(), file);
  EXPECT_EQ(v.door.table.playerCount, 2);
}

TEST(WeeklyReset, FirstVisitAfterInstallationResetsWithAnEmptyLeader) {
  Visit v;
  WriteFile(kScoreFileName, kSetupFile);
  v.Load();
  EXPECT_EQ(v.File(), NumberText(DayNumber("03-27-1995")) + "\r\n100000000\r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");
  EXPECT_EQ(v.door.header.lastWeekName, "");
  EXPECT_EQ(v.door.header.lastWeekScore, 0);
}

TEST(WeeklyReset, SecondNodeFindsTheWeekBegunAndResetsNothing) {
  // Both nodes loaded the old week; the first resets and a caller saves.
  Visit first("Kim Lee");
  WriteFile(kScoreFileName, DueHeader() + PlayerLine("Top Dog", 912500));
  LoadPlayerTable(first.door);
  const std::string after_first = first.File();

  Visit second("Pat Doe");
  second.door.header.nextReset = DayNumber("03-13-1995");
  WriteFile(kScoreFileName, after_first + PlayerLine("Kim Lee", 650000, "03-20-1995", 150000));
  WeeklyReset(second.door);  // as if its load had seen the old week
  EXPECT_EQ(second.File(), after_first + PlayerLine("Kim Lee", 650000, "03-20-1995", 150000));
  EXPECT_EQ(second.door.header.lastWeekName, "Top Dog");
  EXPECT_EQ(second.door.table.playerCount, 1);
  EXPECT_EQ(second.door.table.at(1).name, "Kim Lee");
}

TEST(OncePerDay, RefusesACallerWhoSavedToday) {
  Visit v("Kim Lee", true);
  WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 650000, "03-20-1995"));
  v.Load();
  EXPECT_TRUE(Refused(v.door));
  EXPECT_EQ(v.door.con.nonStop, 1);
  const std::string& sent = v.port.sent;
  EXPECT_NE(sent.find("Jackpotter! Game Scoreboard"), std::string::npos);
  EXPECT_NE(sent.find("You can only play once each day, " + std::string("\x1b[1;31;40mSorry!\r\n")),
            std::string::npos);
  EXPECT_NE(sent.find("Closing Door"), std::string::npos);
}

TEST(OncePerDay, TheRefusalWaitsForAKeyAtMostHalfAMinuteAndIsNeverSaved) {
  struct Case {
    const char* what;
    std::string keys;
    bool carrier;
    std::int64_t waited_ms;
  };
  for (const Case& c : {Case{"nobody types", "", true, 30000}, Case{"any key", "x", true, 0},
                        Case{"the LF left of the Enter that started the door", "\n", true, 30000},
                        Case{"the NUL left of a telnet Enter", std::string(1, '\0'), true, 30000},
                        Case{"a key after that tail", std::string("\0\nx", 3), true, 0},
                        Case{"a hang-up", "", false, 0}}) {
    SCOPED_TRACE(c.what);
    Visit v("Kim Lee", true);
    const std::string file = Header() + PlayerLine("Kim Lee", 650000, "03-20-1995");
    WriteFile(kScoreFileName, file);
    v.Load();
    int saves = 0;
    v.door.saveScores = [&](Door&) { ++saves; };
    v.port.incoming = c.keys;
    v.port.carrier = c.carrier;
    const std::int64_t start = host::NowMs();
    EXPECT_TRUE(Refused(v.door));
    EXPECT_EQ(host::NowMs() - start, c.waited_ms);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(v.File(), file);
  }
}

TEST(OncePerDay, WhoMayPlay) {
  struct Case {
    const char* what;
    const char* caller;
    bool remote;
    const char* last_played;
    const char* now;
    bool refused;
  };
  for (const Case& c : {
           Case{"played yesterday", "Kim Lee", true, "03-19-1995", "1995-03-20 10:00:00", false},
           Case{"played today, calls tomorrow", "Kim Lee", true, "03-20-1995", "1995-03-21 10:00:00", false},
           Case{"the sysop at the console", "SysOp", false, "03-20-1995", "1995-03-20 10:00:00", false},
           Case{"a remote caller named SysOp", "SysOp", true, "03-20-1995", "1995-03-20 10:00:00", true},
           Case{"a local visit of another name", "Sysop", false, "03-20-1995", "1995-03-20 10:00:00", true},
       }) {
    Visit v(c.caller, c.remote, c.now);
    WriteFile(kScoreFileName, Header() + PlayerLine(c.caller, 650000, c.last_played));
    v.Load();
    host::keyboard::Type("n\r");  // a local visit may meet a paging prompt
    EXPECT_EQ(Refused(v.door), c.refused) << c.what;
  }
}

TEST(OncePerDay, ANewcomerIsNeverRefused) {
  Visit v("Kim Lee", true);
  WriteFile(kScoreFileName, Header());
  v.Load();
  EXPECT_FALSE(Refused(v.door));
  EXPECT_EQ(v.port.sent, "");
}
