// Time left however large: the sysop's "unlimited" times of every drop file
// grant the most a visit gets, and never overflow or read as time expired.
#include <gtest/gtest.h>

#include <string>

#include "door/bbsdev.h"
#include "door/dropfiles.h"
#include "door/startup.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// The cap in seconds: every "unlimited" time below must come out as this, and very large negative
// times as its negation, so nothing overflows a 32-bit count.
constexpr std::int32_t kMost = kMostMinutesLeft * 60;

// Builds a 128-byte PCBOARD.SYS of spaces with the caller's name at byte 84 and the minutes as a
// little-endian 16-bit value in bytes 109 and 110; 546 is stored as 0x22, then 0x02.
std::string PcBoardWithMinutes(int minutes) {
  std::string b(128, ' ');
  b.replace(84, 25, "JANE DOE                 ");
  b[109] = static_cast<char>(minutes & 0xFF);
  b[110] = static_cast<char>((minutes >> 8) & 0xFF);
  b.replace(18, 5, "LOCAL");
  return b;
}

std::string Door32(const std::string& software, const std::string& time_left) {
  return NumberedLines({{1, "2"}, {2, "3"}, {3, "38400"}, {4, software}, {5, "1"}, {6, "Jane Doe"}, {7, "jane"},
                {8, "100"}, {9, time_left}, {10, "1"}, {11, "1"}});
}

}  // namespace

TEST(TimeLeft, EveryReaderGrantsAtMostTheMostAVisitGets) {
  ResetHost();
  struct Case {
    const char* path;
    std::string bytes;
    std::int32_t seconds;
  };
  // Each case is a drop file name, its bytes and the seconds SecondsGranted must return; 0xFFFF
  // expecting -60 shows the PCBoard field is read as signed.
  const std::vector<Case> cases = {
      {"PCBOARD.SYS", PcBoardWithMinutes(32767), kMost},
      {"PCBOARD.SYS", PcBoardWithMinutes(546), 546 * 60},
      {"PCBOARD.SYS", PcBoardWithMinutes(0xFFFF), -60},  // -1 as the 16-bit field holds it
      {"DOOR.SYS", NumberedLines({{1, "COM0:"}, {10, "JANE DOE"}, {19, "32767"}}), kMost},
      {"DOOR.SYS", NumberedLines({{1, "COM0:"}, {10, "JANE DOE"}, {19, "15360"}}), kMost},
      {"DOOR.SYS", NumberedLines({{1, "COM0:"}, {10, "JANE DOE"}, {19, "9999"}}), kMost},
      {"DOOR.SYS", NumberedLines({{1, "COM0:"}, {10, "JANE DOE"}, {19, "99999999999999999999999"}}), kMost},
      {"DOOR.SYS", NumberedLines({{1, "COM0:"}, {10, "JANE DOE"}, {19, "-99999999999"}}), -kMost},
      {"CALLINFO.BBS", NumberedLines({{1, "Jane Doe"}, {5, "32699"}, {28, "LOCAL"}}), kMost},
      {"DORINFO1.DEF", NumberedLines({{4, "COM0"}, {7, "JANE"}, {8, "DOE"}, {9, "32767"}}), kMost},
      {"SFDOORS.DAT", NumberedLines({{2, "JANE DOE"}, {5, "0"}, {7, "15360"}}), kMost},
      {"DOOR32.SYS", Door32("Mystic 1.12", "32767"), kMost},
      {"DOOR32.SYS", Door32("ENiGMA 1/2", "546"), 546 * 60},
      // WWIV writes the seconds left on line 9 (the guide's start script
      // divides them); a sysop's unlimited time in seconds is still held.
      {"DOOR32.SYS", Door32("WWIV 5.9.0.3692", "1966020"), kMost},
      {"DOOR32.SYS", Door32("WWIV 5.9.0.3692", "2147483647"), kMost},
      {"DOOR32.SYS", Door32("WWIV 5.9.0.3692", "32767"), kMost},
  };
  for (const Case& c : cases) {
    // Several cases share a path, so the expected seconds are traced too, to tell them apart.
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.seconds));
    DoorVisit visit;
    visit.dropFilePath = c.path;
    ASSERT_EQ(ParseDropFile(c.bytes, visit).errorText, "");
    EXPECT_EQ(SecondsGranted(visit.minutesLeft), c.seconds) << visit.minutesLeft;
  }
}

TEST(TimeLeft, BbsDevLogoffTimesNearAndFar) {
  ResetHost();
  // The logoff time is measured from this instant; 2026-12-22T00:00:00Z lies 158 hours on, 568800
  // seconds, under the cap, while a week on is over it.
  constexpr std::int64_t kNowUtcMs = 1797328800000;  // 2026-12-15 10:00:00 UTC
  struct Case {
    const char* logoff;
    std::int32_t seconds;
  };
  for (const Case& c : {Case{"", kMost}, Case{"9999-12-31T23:59:59Z", kMost}, Case{"2038-01-19T03:14:08Z", kMost},
                        Case{"2026-12-22T10:00:00Z", kMost}, Case{"2026-12-22T00:00:00Z", 568800},
                        Case{"2026-12-15T10:00:01Z", 1}, Case{"2026-12-15T10:00:00Z", 0},
                        Case{"1970-01-01T00:00:00Z", -kMost}, Case{"0000-01-01T00:00:00Z", -kMost}}) {
    SCOPED_TRACE(c.logoff);
    std::string file = "1.0\nlocal\n\nJane\nk\n80\n24\nY\nN\n\n" + std::string(c.logoff) +
                       "\nUTF-8\nen\nX\nB\nS\n1\n1\nY\n";
    DoorVisit visit;
    // Times at or before now give 0 or less rather than an error, so the parse still succeeds.
    ASSERT_EQ(ParseBbsDev(file, "/BBSDEV.DRP", kNowUtcMs, visit).drop.errorText, "");
    EXPECT_EQ(SecondsGranted(visit.minutesLeft), c.seconds) << visit.minutesLeft;
  }
}
