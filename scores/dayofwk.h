// scores/dayofwk.h: the day count the weeks and the once-a-day rule rest on.
// Day 366 is 01-01-0001 of the Gregorian calendar carried back; consecutive
// dates from then on have consecutive numbers.
#pragma once
#include <cstdint>
#include <string_view>

// The day number of a date text "MM-DD-YYYY" (read by position).
std::int32_t DayNumber(std::string_view date_text);

// 0 Sunday, 1 Monday, ... 6 Saturday.
int Weekday(std::int32_t day_number);

// The first Monday strictly after the day: the day a weekly reset is due.
std::int32_t NextResetDay(std::int32_t day_number);
