// league/text_lines.cpp: strict reading and writing of the league files' lines.
#include "league/text_lines.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "common/format.h"
#include "scores/dayofwk.h"

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int Digits(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool RealDate(std::string_view d) {
  if (d.size() != 10 || d[2] != '-' || d[5] != '-') return false;
  if (!AllDigits(d.substr(0, 2)) || !AllDigits(d.substr(3, 2)) || !AllDigits(d.substr(6, 4))) return false;
  const int year = Digits(d.substr(6, 4));
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(Digits(d.substr(0, 2)))},
                                         std::chrono::day{static_cast<unsigned>(Digits(d.substr(3, 2)))}};
  return year >= 1 && date.ok();
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kLongestText; ++i) {
    const char c = text[i];
    out += (c == '"') ? '\'' : (static_cast<unsigned char>(c) < 32) ? '?' : c;
  }
  return out + "\"";
}

// Amounts in normal play are whole; anything else is rounded and held to
// the range the reader takes.
std::string NumberField(double value) {
  if (!std::isfinite(value)) value = 0;
  return NumberText(std::clamp(std::round(value), -999999999999999.0, 999999999999999.0));
}

void LineFields::Fail(const std::string& what) const {
  throw LeagueFormatError("line " + std::to_string(line_) + ": " + what);
}

std::string LineFields::Text(std::size_t i, std::size_t longest) const {
  if (!quoted_[i]) Fail("field " + std::to_string(i + 1) + " is not a quoted text");
  if (fields_[i].size() > longest) Fail("field " + std::to_string(i + 1) + " is too long");
  for (char c : fields_[i])
    if (static_cast<unsigned char>(c) < 32) Fail("field " + std::to_string(i + 1) + " holds a control character");
  return fields_[i];
}

double LineFields::Amount(std::size_t i) const {
  const std::string& f = fields_[i];
  const std::string_view digits = (!f.empty() && f[0] == '-') ? std::string_view(f).substr(1) : std::string_view(f);
  if (quoted_[i] || !AllDigits(digits) || digits.size() > 15) Fail("field " + std::to_string(i + 1) + " is not an amount");
  double value = 0;
  std::from_chars(f.data(), f.data() + f.size(), value);
  return value;
}

std::int64_t LineFields::Count(std::size_t i, std::int64_t highest) const {
  const std::string& f = fields_[i];
  std::int64_t value = -1;
  if (!quoted_[i] && AllDigits(f) && f.size() <= 12) std::from_chars(f.data(), f.data() + f.size(), value);
  if (value < 0 || value > highest) Fail("field " + std::to_string(i + 1) + " is not a number from 0 to " +
                                         std::to_string(highest));
  return value;
}

std::string LineFields::Date(std::size_t i) const {
  if (!quoted_[i] || !RealDate(fields_[i])) Fail("field " + std::to_string(i + 1) + " is not a date MM-DD-YYYY");
  return fields_[i];
}

std::string LineFields::DateOrEmpty(std::size_t i) const {
  return (quoted_[i] && fields_[i].empty()) ? std::string() : Date(i);
}

std::string LineFields::Time(std::size_t i) const {
  const std::string& t = fields_[i];
  const bool ok = quoted_[i] && t.size() == 8 && t[2] == ':' && t[5] == ':' && AllDigits(t.substr(0, 2)) &&
                  AllDigits(t.substr(3, 2)) && AllDigits(t.substr(6, 2)) && Digits(t.substr(0, 2)) < 24 &&
                  Digits(t.substr(3, 2)) < 60 && Digits(t.substr(6, 2)) < 60;
  if (!ok) Fail("field " + std::to_string(i + 1) + " is not a time HH:MM:SS");
  return t;
}

FtnAddress LineFields::Address(std::size_t i) const {
  const auto address = quoted_[i] ? ParseFtnAddress(fields_[i]) : std::nullopt;
  if (!address) Fail("field " + std::to_string(i + 1) + " is not an address zone:net/node");
  return *address;
}

LineFields LineReader::Next(std::size_t count) {
  ++line_;
  const std::string where = "line " + std::to_string(line_) + ": ";
  const auto end = rest_.find("\r\n");
  if (end == std::string_view::npos) throw LeagueFormatError(where + (rest_.empty() ? "missing" : "cut short"));
  std::string_view line = rest_.substr(0, end);
  rest_.remove_prefix(end + 2);
  std::vector<std::string> fields;
  std::vector<bool> quoted;
  for (;;) {
    if (!line.empty() && line[0] == '"') {
      const auto close = line.find('"', 1);
      if (close == std::string_view::npos) throw LeagueFormatError(where + "a quote is not closed");
      fields.emplace_back(line.substr(1, close - 1));
      quoted.push_back(true);
      line.remove_prefix(close + 1);
    } else {
      const auto comma = line.find(',');
      const std::string_view field = line.substr(0, comma);
      if (field.find('"') != std::string_view::npos) throw LeagueFormatError(where + "a stray quote");
      fields.emplace_back(field);
      quoted.push_back(false);
      line.remove_prefix(field.size());
    }
    if (line.empty()) break;
    if (line[0] != ',') throw LeagueFormatError(where + "text after a closing quote");
    line.remove_prefix(1);
  }
  if (fields.size() != count)
    throw LeagueFormatError(where + std::to_string(count) + " fields expected, " + std::to_string(fields.size()) +
                            " found");
  return LineFields(line_, std::move(fields), std::move(quoted));
}

void LineReader::ExpectEnd() const {
  if (!rest_.empty()) throw LeagueFormatError("line " + std::to_string(line_ + 1) + ": more lines than expected");
}
