// The clock under a TZ rule set in the environment, which is POSIX's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "host/clock.h"

// The zone's offset is looked up once a minute: each reading, in either
// direction across a change of summer time, must still be what localtime
// says for that moment.
TEST(Clock, LocalTimeAcrossSummerTime) {
  const char* before = std::getenv("TZ");
  const std::string saved = before != nullptr ? before : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  auto utc = [](const char* text) { return host::clock::ParseLocal(text); };
  struct Case {
    const char* utc;
    int ms;  // past the second, the same in both
    const char* local;
  };
  const Case cases[] = {
      {"2026-03-29 00:59:30", 0, "2026-03-29 01:59:30"},
      {"2026-03-29 00:59:59", 999, "2026-03-29 01:59:59"},
      {"2026-03-29 01:00:00", 0, "2026-03-29 03:00:00"},
      {"2026-03-29 00:59:59", 0, "2026-03-29 01:59:59"},  // back again
      {"2026-10-25 00:59:59", 0, "2026-10-25 02:59:59"},
      {"2026-10-25 01:00:00", 0, "2026-10-25 02:00:00"},
      {"2026-10-25 01:00:01", 0, "2026-10-25 02:00:01"},
      {"1969-12-31 23:59:59", 500, "1970-01-01 00:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::LocalMsAt(utc(c.utc) + c.ms), utc(c.local) + c.ms) << c.utc;
  }
  // The real clock is UTC plus that zone's offset now, one hour or two.
  host::clock::UseReal();
  host::clock::UseSystemZone();
  const std::int64_t offset = host::ZoneOffsetMs();
  EXPECT_TRUE(offset == 3600000 || offset == 7200000) << offset;
  const std::int64_t utc_now = host::UtcNowMs();
  const std::int64_t local_now = host::NowMs();
  EXPECT_GE(local_now - offset, utc_now);
  EXPECT_LT(local_now - offset - utc_now, 60000);  // read a moment apart
  if (before != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
