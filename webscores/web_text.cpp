// webscores/web_text.cpp: names, dates and amounts as HTML and JSON take them.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "host/line/cp437.h"
#include "webscores/webscores.h"

std::string HtmlText(std::string_view cp437) {
  std::string out;
  for (char c : host::Cp437ToUtf8(std::string(cp437))) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JsonString(std::string_view cp437) {
  std::string out = "\"";
  for (char c : host::Cp437ToUtf8(std::string(cp437))) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
      // Control characters must be escaped; the markup characters are too,
      // so the JSON stays inert if a server ever sends it as HTML.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::optional<std::string> IsoDate(std::string_view date_text) {
  if (date_text.size() != 10 || date_text[2] != '-' || date_text[5] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (date_text[i] < '0' || date_text[i] > '9') return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    std::from_chars(date_text.data() + at, date_text.data() + at + length, value);
    return value;
  };
  const std::chrono::year_month_day date{std::chrono::year{number(6, 4)},
                                         std::chrono::month{static_cast<unsigned>(number(0, 2))},
                                         std::chrono::day{static_cast<unsigned>(number(3, 2))}};
  if (!date.ok()) return std::nullopt;
  return std::string(date_text.substr(6, 4)) + "-" + std::string(date_text.substr(0, 2)) + "-" +
         std::string(date_text.substr(3, 2));
}

std::optional<std::string> IsoDateOfDay(std::int32_t day_number) {
  using namespace std::chrono;
  // The game's count gives 01-01-0001 the number 366 (365 per year, the
  // leap days, and the day of the year).
  constexpr std::int32_t kFirstOfYearOne = 366;
  if (day_number < kFirstOfYearOne) return std::nullopt;
  const year_month_day date{sys_days{year{1} / January / 1} + days{day_number - kFirstOfYearOne}};
  if (static_cast<int>(date.year()) > 9999) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return std::string(text);
}

std::string DollarsText(double amount) {
  // Amounts are whole dollars in play; a hand-edited fraction is rounded.
  // Adding 0.0 turns a rounded -0 into 0.
  const double whole = std::nearbyint(amount) + 0.0;
  char text[400];  // the largest double has 309 digits
  const auto result = std::to_chars(text, text + sizeof text, whole, std::chars_format::fixed, 0);
  return std::string(text, result.ptr);
}
