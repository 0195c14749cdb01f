// Day numbers, weekdays and the next reset day.
#include <gtest/gtest.h>

#include "scores/dayofwk.h"

TEST(DayNumber, CheckValuesAndWeekdays) {
  struct Case {
    const char* date;
    std::int32_t number;
    int weekday;
  };
  for (const Case& c : {Case{"01-01-1900", 693961, 1}, Case{"01-01-1990", 726833, 1},
                        Case{"01-01-2000", 730485, 6}, Case{"01-01-2001", 730851, 1},
                        Case{"03-20-1995", 728737, 1}, Case{"03-19-1995", 728736, 0}}) {
    EXPECT_EQ(DayNumber(c.date), c.number) << c.date;
    EXPECT_EQ(Weekday(DayNumber(c.date)), c.weekday) << c.date;
  }
}

TEST(DayNumber, ConsecutiveAcrossMonthEndsAndLeapDays) {
  const std::pair<const char*, const char*> next_days[] = {
      {"02-28-2001", "03-01-2001"}, {"02-28-2000", "02-29-2000"}, {"02-29-2000", "03-01-2000"},
      {"02-28-1900", "03-01-1900"},  // 1900 is no leap year
      {"02-29-1996", "03-01-1996"}, {"12-31-1999", "01-01-2000"}, {"01-31-1995", "02-01-1995"},
      {"11-30-1995", "12-01-1995"},
  };
  for (const auto& [day, next] : next_days) EXPECT_EQ(DayNumber(day) + 1, DayNumber(next)) << day;
  EXPECT_EQ(DayNumber("01-01-2001") - DayNumber("01-01-2000"), 366);
  EXPECT_EQ(DayNumber("01-01-1901") - DayNumber("01-01-1900"), 365);
}

TEST(NextResetDay, FirstMondayStrictlyAfter) {
  const std::int32_t monday = DayNumber("03-20-1995");
  EXPECT_EQ(NextResetDay(monday), DayNumber("03-27-1995"));
  EXPECT_EQ(NextResetDay(DayNumber("03-19-1995")), monday);  // a Sunday: the next day
  for (int d = 1; d <= 6; ++d) EXPECT_EQ(NextResetDay(monday + d), monday + 7) << d;
  EXPECT_EQ(Weekday(NextResetDay(0)), 1);  // the setup utility's first file
  EXPECT_EQ(NextResetDay(0), 2);  // day 0 is a Saturday: the Monday after, not a week later
}
