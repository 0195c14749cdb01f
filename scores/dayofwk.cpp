// scores/dayofwk.cpp: day numbers, weekdays and the next Monday.
#include "scores/dayofwk.h"

#include <array>

namespace {

// A field of the date text read as a decimal number; what is not a digit
// ends it, as the date is trusted to be well formed.
int FieldValue(std::string_view text, std::size_t first, std::size_t length) {
  int value = 0;
  for (std::size_t i = first; i < first + length && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool IsLeapYear(std::int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t LeapYearsThrough(std::int32_t year) { return year / 4 - year / 100 + year / 400; }

// Floor modulo, so days before day 2 still fall on the right weekday.
std::int32_t Modulo7(std::int32_t n) { return ((n % 7) + 7) % 7; }

}  // namespace

std::int32_t DayNumber(std::string_view date_text) {
  static constexpr std::array<int, 12> kMonthLength{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int month = FieldValue(date_text, 0, 2);
  const int day = FieldValue(date_text, 3, 2);
  const std::int32_t year = FieldValue(date_text, 6, 2) * 100 + FieldValue(date_text, 8, 2);

  std::int32_t day_of_year = day;
  for (int m = 1; m < month && m <= 12; ++m) day_of_year += kMonthLength[m - 1];
  if (month > 2 && IsLeapYear(year)) ++day_of_year;
  const std::int32_t leap_years_before = year > 0 ? LeapYearsThrough(year - 1) : 0;
  return 365 * year + leap_years_before + day_of_year;
}

int Weekday(std::int32_t day_number) { return static_cast<int>(Modulo7(day_number - 1)); }

std::int32_t NextResetDay(std::int32_t day_number) {
  return day_number - Modulo7(day_number - 2) + 7;
}
