// scores/hall_of_fame.cpp: the weeks that ended, their file and bulletins.
#include "scores/hall_of_fame.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "common/format.h"
#include "host/files.h"
#include "scores/dayofwk.h"
#include "scores/layout.h"
#include "scores/scores.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
const std::string kEsc = "\x1b";
constexpr char kCtrlZ = 26;
constexpr int kMostPlayers = 100000;

[[noreturn]] void Damaged(int line, const std::string& what) {
  throw host::DosError(host::kInputPastEnd,
                       std::string(kHallOfFameFileName) + " line " + std::to_string(line) + ": " + what);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A line's fields by the score file's rules: a text in double quotes may
// hold commas and runs to the next quote; blanks around a field are not
// part of it.
std::vector<std::string> Fields(std::string_view line, int number) {
  std::vector<std::string> fields;
  for (;;) {
    line = Trimmed(line);
    std::string field;
    if (!line.empty() && line.front() == '"') {
      const auto close = line.find('"', 1);
      if (close == std::string_view::npos) Damaged(number, "a quote is not closed");
      field = std::string(line.substr(1, close - 1));
      line = Trimmed(line.substr(close + 1));
      if (!line.empty() && line.front() != ',') Damaged(number, "text after a closing quote");
    } else {
      const auto comma = line.find(',');
      field = std::string(Trimmed(line.substr(0, comma)));
      line = comma == std::string_view::npos ? std::string_view{} : line.substr(comma);
    }
    fields.push_back(std::move(field));
    if (line.empty()) return fields;
    line.remove_prefix(1);  // the comma
  }
}

bool IsDateText(std::string_view d) {
  if (d.size() != 10 || d[2] != '-' || d[5] != '-') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (d[i] < '0' || d[i] > '9') return false;
  const int month = (d[0] - '0') * 10 + (d[1] - '0');
  const int day = (d[3] - '0') * 10 + (d[4] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string DateField(const std::string& text, int line) {
  if (!IsDateText(text)) Damaged(line, "\"" + text + "\" is not a date MM-DD-YYYY");
  return text;
}

double NumberField(const std::string& text, int line) {
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || end != last || !std::isfinite(value))
    Damaged(line, "\"" + text + "\" is not a number");
  return value;
}

FamedWeek WeekOfLine(std::string_view text, int line) {
  const std::vector<std::string> f = Fields(text, line);
  if (f.size() != 6) Damaged(line, "6 fields expected, " + std::to_string(f.size()) + " found");
  FamedWeek week;
  week.firstDay = DateField(f[0], line);
  week.lastDay = DateField(f[1], line);
  week.winner = f[2];
  week.score = NumberField(f[3], line);
  week.superJackpot = NumberField(f[4], line);
  const double players = NumberField(f[5], line);
  if (players < 1 || players > kMostPlayers || players != std::floor(players))
    Damaged(line, "\"" + f[5] + "\" is not a number of players");
  week.players = static_cast<int>(players);
  return week;
}

// The date text of a day number, when it is one of the years 1 to 9999.
bool DateOfDay(std::int32_t day, std::string& text) {
  using namespace std::chrono;
  constexpr std::int32_t kFirstOfYearOne = 366;  // DayNumber("01-01-0001")
  if (day < kFirstOfYearOne) return false;
  const year_month_day date{sys_days{year{1} / January / 1} + days{day - kFirstOfYearOne}};
  if (static_cast<int>(date.year()) > 9999) return false;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  text = buffer;
  return true;
}

// ---- Bulletin columns: the Monday, the winner, score, super jackpot, players ----
constexpr std::size_t kNameWidth = 24, kMoneyWidth = 16, kPlayersWidth = 8;

std::string Heads() {
  return " " + PadRight("Week of", 10) + "  " + PadRight("Winner", kNameWidth) + PadLeft("Score", kMoneyWidth) +
         PadLeft("Super Jackpot", kMoneyWidth) + PadLeft("Players", kPlayersWidth);
}

std::string Underline(char line) {
  const auto r = [line](std::size_t n) { return std::string(n, line); };
  return " " + r(10) + "  " + r(kNameWidth - 1) + "   " + r(14) + "  " + r(14) + "  " + r(6);
}

// A name written into the file by hand may hold what the door keeps out of
// a caller's name, and the bulletins show it to every caller.
std::string NameCell(const std::string& name) {
  return PadRight(WithoutControlCharacters(name.substr(0, kNameWidth - 1)), kNameWidth);
}

constexpr const char* kNoWeeks = "No week has ended yet.";

}  // namespace

std::string HallOfFameLine(const FamedWeek& w) {
  const auto quoted = [](std::string_view text) { return "\"" + StoredName(text) + "\""; };
  const auto number = [](double value) { return NumberText(std::isfinite(value) ? value : 0); };
  return quoted(w.firstDay) + "," + quoted(w.lastDay) + "," + quoted(w.winner) + "," + number(w.score) + "," +
         number(w.superJackpot) + "," + NumberText(w.players) + kLineEnd;
}

std::vector<FamedWeek> ParseHallOfFame(std::string_view bytes) {
  if (const auto end = bytes.find(kCtrlZ); end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::vector<FamedWeek> weeks;
  int number = 0;
  while (!bytes.empty()) {
    ++number;
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trimmed(line).empty()) continue;
    weeks.push_back(WeekOfLine(line, number));
  }
  return weeks;
}

bool WeekThatEnds(const ScoreHeader& header, const std::vector<PlayerRecord>& players, std::int32_t today,
                  FamedWeek& week) {
  if (players.empty()) return false;  // nobody played: nothing to remember
  // Every visit in the table fell between the last reset and the Sunday
  // before nextReset, all in the week that began seven days before it. A
  // reset day that is no date at all (a file made by hand) stands for the
  // week before today's.
  std::int32_t monday = header.nextReset - 7;
  if (Weekday(header.nextReset) != 1 || !DateOfDay(monday, week.firstDay)) monday = NextResetDay(today) - 14;
  if (!DateOfDay(monday, week.firstDay) || !DateOfDay(monday + 6, week.lastDay)) return false;
  week.winner = players.front().name;
  week.score = players.front().score;
  week.superJackpot = header.superJackpot;
  week.players = static_cast<int>(players.size());
  return true;
}

namespace {

// Far more than the weeks of a lifetime take.
constexpr std::size_t kMostHallOfFameBytes = 4 * 1024 * 1024;

// The file's bytes, read as a drop file is: a regular file, through a link
// only when the link is this user's or root's, bounded, so that nothing of
// another user's file reaches the log or standard error, and a FIFO or a
// device holds no one up. False when there is none. Opened without a look
// first: where a replacement steps the old file aside for a moment
// (Windows), the opening waits for the new one.
bool ReadHallOfFameBytes(std::string& bytes) {
  try {
    bytes = host::ReadRegularFileOrOwnLink(kHallOfFameFileName, kMostHallOfFameBytes);
    return true;
  } catch (const host::DosError& e) {
    if (e.number() == host::kFileNotFound) return false;
    throw;
  }
}

}  // namespace

std::vector<FamedWeek> ReadHallOfFame() {
  std::string bytes;
  if (!ReadHallOfFameBytes(bytes)) return {};
  return ParseHallOfFame(bytes);
}

std::string HallOfFameAnsiBulletin(const std::vector<FamedWeek>& weeks) {
  std::string t = kEsc + "[2J" + kEsc + "[1;33;40m" + kLineEnd + CenterText("Jackpotter! Hall of Fame") + kLineEnd;
  t += std::string("\r") + kLineEnd;
  t += kEsc + "[1;37;40m" + Heads() + kLineEnd;
  t += kEsc + "[1;37;40m" + Underline('\xC4') + kLineEnd;
  if (weeks.empty()) t += kEsc + "[0;37;40m" + CenterText(kNoWeeks) + kLineEnd;
  for (auto w = weeks.rbegin(); w != weeks.rend(); ++w) {
    t += kEsc + "[1;37;40m" + " " + w->firstDay + "  " + kEsc + "[1;36;40m" + NameCell(w->winner) + kEsc +
         "[1;32;40m" + PadLeft(MoneyText(w->score), kMoneyWidth) + kEsc + "[1;33;40m" +
         PadLeft(MoneyText(w->superJackpot), kMoneyWidth) + kEsc + "[0;37;40m" +
         PadLeft(NumberText(w->players), kPlayersWidth) + kLineEnd;
  }
  t += kEsc + "[1;37;40m" + " " + Rule(76) + kLineEnd;
  return t;
}

std::string HallOfFameTextBulletin(const std::vector<FamedWeek>& weeks) {
  const std::string dashes(77, '-');
  std::string t = std::string("\f") + kLineEnd + "        Jackpotter! Hall of Fame" + kLineEnd;
  t += dashes + kLineEnd;
  t += Heads() + kLineEnd;
  t += Underline('-') + kLineEnd;
  if (weeks.empty()) t += std::string("  ") + kNoWeeks + kLineEnd;
  for (auto w = weeks.rbegin(); w != weeks.rend(); ++w)
    t += " " + w->firstDay + "  " + NameCell(w->winner) + PadLeft(MoneyText(w->score), kMoneyWidth) +
         PadLeft(MoneyText(w->superJackpot), kMoneyWidth) + PadLeft(NumberText(w->players), kPlayersWidth) +
         kLineEnd;
  t += dashes + kLineEnd;
  return t;
}

namespace {

// A damaged file is moved aside, not lost: the sysop may mend it by hand.
std::string KeepDamaged() {
  try {
    const std::string kept =
        host::MoveIntoFolder(host::ResolvePath(kHallOfFameFileName), ".", kDamagedHallOfFameName);
    return "kept as " + kept + "; ";
  } catch (const std::exception& e) {
    return std::string("not kept (") + e.what() + "); ";
  }
}

}  // namespace

std::vector<std::string> AddToHallOfFame(const FamedWeek& week) {
  const std::string name = kHallOfFameFileName;
  const std::string anew = "a new hall of fame begins with the week of " + week.firstDay;
  std::vector<std::string> log;
  try {
    std::vector<FamedWeek> weeks;
    std::string bytes;
    bool there = false;
    try {
      there = ReadHallOfFameBytes(bytes);
    } catch (const host::DosError& e) {
      // A file that is there but cannot be read is left alone.
      log.push_back("Error: " + name + " cannot be read (" + e.what() + "); the week of " + week.firstDay +
                    " is not in it");
      return log;
    }
    // None yet (an upgrade from a release without one) begins one quietly.
    if (there) {
      try {
        weeks = ParseHallOfFame(bytes);
      } catch (const host::DosError& e) {
        log.push_back("Error: " + name + " is damaged (" + e.what() + "); " + KeepDamaged() + anew);
        weeks.clear();
      }
    }
    // A week is in the file once: a reset of the same week again (a score
    // file put back from a copy) takes the place of its line.
    bool replaced = false;
    for (FamedWeek& w : weeks)
      if (w.firstDay == week.firstDay) {
        w = week;
        replaced = true;
      }
    if (!replaced) weeks.push_back(week);
    std::string text;
    for (const FamedWeek& w : weeks) text += HallOfFameLine(w);
    host::ReplaceWhole(kHallOfFameFileName, text, host::Flush::ToDisk).Close();
  } catch (const std::exception& e) {
    log.push_back("Error: " + name + " not written (" + e.what() + "); the week of " + week.firstDay +
                  " is not in it");
  }
  return log;
}
