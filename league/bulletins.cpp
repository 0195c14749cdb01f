// league/bulletins.cpp: the league bulletins.
#include "league/bulletins.h"

#include "common/format.h"
#include "scores/scores.h"

namespace {

constexpr const char* kEnd = "\r\n";
const std::string kEsc = "\x1b";
constexpr char kLine = '\xC4';  // CP437 horizontal line

// Columns of a row: blank and BBS name, leader, score, players, last report.
constexpr std::size_t kBbsWidth = 25, kLeaderWidth = 20, kScoreWidth = 13, kPlayersWidth = 8;

std::string Title(const LeagueBoard& b) { return "Jackpotter! League " + b.league; }
std::string WeekText(const LeagueBoard& b) { return "Week of " + b.week; }

std::string Cut(const std::string& text, std::size_t width) { return PadRight(text.substr(0, width - 1), width); }

std::string AllTimeMeasured(const LeagueBoard& b) {
  return b.allTimeName + " of " + b.allTimeBbs + " on " + b.allTimeDate + " with " + MoneyText(b.allTimeScore);
}
std::string LastWeekMeasured(const LeagueBoard& b) {
  return "Last Week's League Winner, " + b.lastWeekWinner.name + " of " + b.lastWeekWinnerBbs + ", with " +
         MoneyText(b.lastWeekWinner.score);
}
std::string Blanks(const std::string& measured) { return std::string(CenterBlanks(measured.size()), ' '); }

std::string Heads() {
  return PadRight(" BBS", kBbsWidth + 1) + PadRight("This Week's Leader", kLeaderWidth) +
         PadLeft("Score", kScoreWidth) + PadLeft("Players", kPlayersWidth) + "  Reported";
}
std::string Underline(char line) {
  return " " + std::string(kBbsWidth - 1, line) + " " + std::string(kLeaderWidth - 1, line) + "  " +
         std::string(kScoreWidth - 1, line) + " " + std::string(kPlayersWidth - 1, line) + "  " +
         std::string(10, line);
}
std::string QuietText(const BoardRow& row) { return "no report since " + row.lastReport; }

// The champions' columns: the Monday, the player, the BBS, the score.
constexpr std::size_t kChampionWidth = 22, kChampionBbsWidth = 27, kChampionScoreWidth = 16;

std::string ChampionHeads() {
  return " " + PadRight("Week of", 12) + PadRight("Champion", kChampionWidth) + PadRight("BBS", kChampionBbsWidth) +
         PadLeft("Score", kChampionScoreWidth);
}
std::string ChampionUnderline(char line) {
  return " " + std::string(10, line) + "  " + std::string(kChampionWidth - 1, line) + " " +
         std::string(kChampionBbsWidth - 1, line) + "    " + std::string(kChampionScoreWidth - 3, line);
}

}  // namespace

std::string LeagueAnsiBulletin(const LeagueBoard& b) {
  std::string t = kEsc + "[2J" + kEsc + "[1;33;40m" + kEnd + CenterText(Title(b)) + kEnd;
  t += kEsc + "[0;37;40m" + CenterText(WeekText(b)) + kEnd;
  t += std::string("\r") + kEnd;
  t += kEsc + "[1;5;31;40m" + CenterText("LEAGUE ALL TIME HIGH SCORER") + kEnd;
  t += kEsc + "[0;1;37;40m" + CenterText(std::string(27, kLine)) + kEnd;
  t += kEsc + "[1;36;40m" + Blanks(AllTimeMeasured(b)) + b.allTimeName + kEsc + "[0;37;40m" + " of " + kEsc +
       "[1;33;40m" + b.allTimeBbs + kEsc + "[0;37;40m" + " on " + kEsc + "[1;37;40m" + b.allTimeDate + kEsc +
       "[0;37;40m" + " with " + kEsc + "[1;32;40m" + MoneyText(b.allTimeScore) + kEnd;
  t += std::string("\r") + kEnd;
  if (!b.lastWeekWinner.name.empty()) {
    t += kEsc + "[0;37;40m" + Blanks(LastWeekMeasured(b)) + "Last Week's League Winner, " + kEsc + "[1;36;40m" +
         b.lastWeekWinner.name + kEsc + "[0;37;40m" + " of " + kEsc + "[1;33;40m" + b.lastWeekWinnerBbs + kEsc +
         "[0;37;40m" + ", with " + kEsc + "[1;32;40m" + MoneyText(b.lastWeekWinner.score) + kEnd;
    t += std::string("\r") + kEnd;
  }
  t += kEsc + "[1;37;40m" + Heads() + kEnd;
  t += kEsc + "[1;37;40m" + Underline(kLine) + kEnd;
  for (const BoardRow& row : b.rows) {
    t += kEsc + "[1;33;40m" + " " + Cut(row.bbsName, kBbsWidth);
    if (row.quiet) {
      t += kEsc + "[1;31;40m" + QuietText(row) + kEnd;
      continue;
    }
    t += kEsc + "[1;36;40m" + Cut(row.leader.name, kLeaderWidth) + kEsc + "[1;32;40m" +
         PadLeft(row.leader.name.empty() ? "" : MoneyText(row.leader.score), kScoreWidth) + kEsc + "[0;37;40m" +
         PadLeft(NumberText(static_cast<double>(row.players)), kPlayersWidth) + "  " + kEsc + "[1;37;40m" +
         row.lastReport + kEnd;
  }
  t += kEsc + "[1;37;40m" + " " + std::string(78, kLine) + kEnd;
  if (b.champions.empty()) return t;
  t += std::string("\r") + kEnd;
  t += kEsc + "[1;5;31;40m" + CenterText("LEAGUE CHAMPIONS") + kEnd;
  t += kEsc + "[0;1;37;40m" + CenterText(std::string(16, kLine)) + kEnd;
  t += kEsc + "[1;37;40m" + ChampionHeads() + kEnd;
  t += kEsc + "[1;37;40m" + ChampionUnderline(kLine) + kEnd;
  for (const Champion& c : b.champions)
    t += kEsc + "[1;37;40m" + " " + c.week + "  " + kEsc + "[1;36;40m" + Cut(c.player.name, kChampionWidth) + kEsc +
         "[1;33;40m" + Cut(c.bbsName, kChampionBbsWidth) + kEsc + "[1;32;40m" +
         PadLeft(MoneyText(c.player.score), kChampionScoreWidth) + kEnd;
  t += kEsc + "[1;37;40m" + " " + std::string(78, kLine) + kEnd;
  return t;
}

std::string LeagueTextBulletin(const LeagueBoard& b) {
  const std::string dashes(79, '-');
  std::string t = std::string("\f") + kEnd + "        " + Title(b) + kEnd;
  t += "        " + WeekText(b) + kEnd;
  t += dashes + kEnd;
  t += std::string("  LEAGUE ALL TIME HIGH SCORER - ") + kEnd;
  t += "  " + b.allTimeName + " of " + b.allTimeBbs + " with " + MoneyText(b.allTimeScore) + kEnd;
  t += dashes + kEnd;
  if (!b.lastWeekWinner.name.empty()) {
    t += std::string("  Last Week's League Winner - ") + kEnd;
    t += "  " + b.lastWeekWinner.name + " of " + b.lastWeekWinnerBbs + " with " + MoneyText(b.lastWeekWinner.score) +
         kEnd;
    t += dashes + kEnd;
  }
  t += Heads() + kEnd;
  t += Underline('-') + kEnd;
  for (const BoardRow& row : b.rows) {
    t += " " + Cut(row.bbsName, kBbsWidth);
    if (row.quiet) {
      t += QuietText(row) + kEnd;
      continue;
    }
    t += Cut(row.leader.name, kLeaderWidth) +
         PadLeft(row.leader.name.empty() ? "" : MoneyText(row.leader.score), kScoreWidth) +
         PadLeft(NumberText(static_cast<double>(row.players)), kPlayersWidth) + "  " + row.lastReport + kEnd;
  }
  t += dashes + kEnd;
  if (b.champions.empty()) return t;
  t += std::string("  LEAGUE CHAMPIONS - ") + kEnd;
  t += ChampionHeads() + kEnd;
  t += ChampionUnderline('-') + kEnd;
  for (const Champion& c : b.champions)
    t += " " + c.week + "  " + Cut(c.player.name, kChampionWidth) + Cut(c.bbsName, kChampionBbsWidth) +
         PadLeft(MoneyText(c.player.score), kChampionScoreWidth) + kEnd;
  t += dashes + kEnd;
  return t;
}

void WriteLeagueBulletins(const LeagueSettings& settings, const LeagueBoard& board) {
  if (!settings.ansiBulletin.empty()) ReplaceFileWhole(settings.ansiBulletin, LeagueAnsiBulletin(board));
  if (!settings.textBulletin.empty()) ReplaceFileWhole(settings.textBulletin, LeagueTextBulletin(board));
}
