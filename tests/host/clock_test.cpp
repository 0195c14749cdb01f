// The clock: faketime settings a static program reads for itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/clock.h"

TEST(Clock, FaketimeSettings) {
  const std::int64_t now = host::clock::ParseLocal("2026-12-12 18:00:00");
  const std::int64_t monday = host::clock::ParseLocal("2026-12-14 10:00:00");
  struct Case {
    const char* setting;
    std::int64_t expected;
  };
  for (const Case& c : {Case{"+138559", now + 138559000}, {"+2d", now + 2 * 86400000LL},
                        {"-1h", now - 3600000}, {"@2026-12-14 10:00:00", monday},
                        {"2026-12-14 10:00:00 x2", monday}, {"yesterday", -1}, {"", -1}}) {
    EXPECT_EQ(host::clock::FaketimeStart(c.setting, now), c.expected) << c.setting;
  }
}

TEST(Clock, DateTimeAndTicks) {
  host::clock::UseVirtual(host::clock::ParseLocal("1995-03-20 00:00:10"));
  EXPECT_EQ(host::DateText(), "03-20-1995");
  EXPECT_EQ(host::TimeText(), "00:00:10");
  EXPECT_EQ(host::Ticks(), 182u);  // 10 s at 18.2065 ticks a second
  EXPECT_GE(host::TickDeadlineMs(1) - host::NowMs(), 1);
  EXPECT_LE(host::TickDeadlineMs(1) - host::NowMs(), 55);
  host::clock::UseVirtual(host::clock::ParseLocal("1995-03-20 23:48:59") + 999);
  EXPECT_EQ(host::TimeText(), "23:48:59");
}

// The seconds since midnight are those of the time shown, to the second it
// shows and across midnight, before 1970 too; on the clock set to run from a
// moment as on the virtual one.
TEST(Clock, SecondsSinceMidnightAreTheTimeShown) {
  auto shown = [](const std::string& text) {
    return std::stoi(text.substr(0, 2)) * 3600 + std::stoi(text.substr(3, 2)) * 60 + std::stoi(text.substr(6, 2));
  };
  struct Case {
    const char* local;
    int ms;  // past the second
    std::int32_t seconds;
  };
  const Case cases[] = {
      {"1995-03-20 23:59:59", 999, 86399}, {"1995-03-21 00:00:00", 0, 0},      {"1995-03-21 00:00:00", 999, 0},
      {"1995-03-21 00:00:01", 0, 1},       {"2024-02-29 12:30:15", 500, 45015}, {"1969-12-31 23:59:59", 500, 86399},
      {"1970-01-01 00:00:00", 0, 0},       {"1601-01-01 08:00:00", 1, 28800},
  };
  for (const Case& c : cases) {
    host::clock::UseVirtual(host::clock::ParseLocal(c.local) + c.ms);
    EXPECT_EQ(host::SecondsSinceMidnight(), c.seconds) << c.local << " +" << c.ms << " ms";
    EXPECT_EQ(shown(host::TimeText()), c.seconds) << c.local << " +" << c.ms << " ms";
  }
  // The last millisecond of a day, then midnight.
  host::clock::UseVirtual(host::clock::ParseLocal("1995-03-20 23:59:59") + 999);
  host::clock::Advance(1);
  EXPECT_EQ(host::SecondsSinceMidnight(), 0);
  EXPECT_EQ(host::DateText(), "03-21-1995");

  // A clock that runs from a set moment: a reading between two others lies
  // between them (the clock never wraps in the time this takes).
  host::clock::UseOffset(host::clock::ParseLocal("2026-12-15 10:00:00"));
  const std::int32_t before = host::SecondsSinceMidnight();
  const std::int32_t text = shown(host::TimeText());
  const std::int32_t after = host::SecondsSinceMidnight();
  EXPECT_GE(before, 36000);
  EXPECT_LE(before, text);
  EXPECT_LE(text, after);
  host::clock::UseReal();
}

// UTC is the local clock less the zone's offset: east of Greenwich local
// time is ahead, west of it behind; a test may set the zone.
TEST(Clock, UtcIsTheLocalClockLessTheZone) {
  const std::int64_t local = host::clock::ParseLocal("2026-12-15 10:00:00");
  host::clock::UseVirtual(local);
  for (const std::int64_t offset : {0LL, 3600000LL, -5 * 3600000LL, 5 * 3600000LL + 45 * 60000LL}) {
    host::clock::UseZoneOffset(offset);
    EXPECT_EQ(host::UtcNowMs(), local - offset) << offset;
  }
  host::clock::UseSystemZone();
  const std::int64_t system_offset = host::NowMs() - host::UtcNowMs();
  EXPECT_EQ(system_offset % (15 * 60000), 0);  // zones are whole quarter hours
  EXPECT_LE(std::abs(system_offset), 14 * 3600000LL);
}
