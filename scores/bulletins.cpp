// scores/bulletins.cpp: the scoreboard as two files for the BBS to show.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "scores/layout.h"
#include "scores/scores.h"
#include "scores/shared_file.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
const std::string kEsc = "\x1b";


std::string AnsiHighScorers(const ScoreHeader& h) {
  std::string text;
  text += kEsc + "[1;5;31;40m" + CenterText("ALL TIME HIGH SCORER") + kLineEnd;
  text += kEsc + "[0;1;37;40m" + CenterText(Rule(20)) + kLineEnd;
  text += kEsc + "[1;36;40m" + Blanks(AllTimeMeasured(h)) + h.allTimeName + kEsc + "[0;37;40m" + " on " +
          kEsc + "[1;37;40m" + h.allTimeDate + kEsc + "[0;37;40m" + " with " + kEsc + "[1;32;40m" +
          MoneyText(h.allTimeScore) + kLineEnd;
  text += std::string("\r") + kLineEnd;
  if (!h.lastWeekName.empty()) {
    text += kEsc + "[0;37;40m" + Blanks(LastWeekMeasured(h)) + "Last Week's High Scorer, " + kEsc +
            "[1;36;40m" + h.lastWeekName + kEsc + "[0;37;40m" + ", with " + kEsc + "[1;32;40m" +
            MoneyText(h.lastWeekScore) + kLineEnd;
    text += std::string("\r") + kLineEnd;
  }
  return text;
}

}  // namespace

std::string AnsiBulletinText(const ScoreHeader& header, const PlayerTable& table) {
  std::string text = kEsc + "[2J" + kEsc + "[1;33;40m" + kLineEnd + CenterText("Jackpotter! Scoreboard") + kLineEnd;
  text += std::string("\r") + kLineEnd;
  text += AnsiHighScorers(header);
  text += kEsc + "[1;37;40m" + "  Rank " + kEsc + "[1;31;40m" + "   Last Played" + kEsc + "[1;36;40m" +
          "    Name                  " + kEsc + "[1;32;40m" + "              Score" + kLineEnd;
  text += kEsc + "[1;37;40m" + ColumnUnderline() + kLineEnd;
  for (int i = 1; i <= table.playerCount; ++i) {
    const PlayerRecord& p = table.at(i);
    const std::string money = MoneyText(p.score);
    text += kEsc + "[0;37;40m" + PadLeft(NumberText(i), 5) + std::string(6, ' ') + kEsc + "[1;37;40m" +
            p.lastPlayed + "    " + kEsc + "[1;36;40m" + NameField(p.name, money) + kEsc + "[1;32;40m" +
            money + kLineEnd;
  }
  text += kEsc + "[1;37;40m" + ClosingRule() + kLineEnd;
  return text;
}

std::string TextBulletinText(const ScoreHeader& h, const PlayerTable& table) {
  std::string text = std::string("\f") + kLineEnd + "        Jackpotter! Scoreboard" + kLineEnd;
  text += DashRule() + kLineEnd;
  text += std::string("  ALL TIME HIGH SCORER - ") + kLineEnd;
  text += "  " + h.allTimeName + " with " + MoneyText(h.allTimeScore) + kLineEnd;
  text += DashRule() + kLineEnd;
  if (!h.lastWeekName.empty()) {
    text += std::string("  Last Week's High Scorer - ") + kLineEnd;
    text += "  " + h.lastWeekName + " with " + MoneyText(h.lastWeekScore) + kLineEnd;
    text += DashRule() + kLineEnd;
  }
  for (int i = 1; i <= table.playerCount; ++i) text += TextRow(table.at(i)) + kLineEnd;
  text += DashRule() + kLineEnd;
  return text;
}

void WriteBulletins(Door& door) {
  const std::string& ansi_path = door.visit.ansiBulletinPath;
  const std::string& text_path = door.visit.asciiBulletinPath;
  if (!ansi_path.empty()) {
    const auto result = Guarded(door, kStepAnsiBulletin, ansi_path, [&] {
      host::ReplaceWhole(ansi_path, AnsiBulletinText(door.header, door.table), host::Flush::No);
    });
    if (result == GuardResult::Skipped) return;  // a bad path ends the bulletins, not the visit
  }
  if (!text_path.empty()) {
    Guarded(door, kStepTextBulletin, text_path, [&] {
      host::ReplaceWhole(text_path, TextBulletinText(door.header, door.table), host::Flush::No);
    });
  }
}
