// The clock: faketime settings a static program reads for itself.
#include <gtest/gtest.h>

#include <cstdlib>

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
