// scores/boards.cpp: the scoreboard and the stats screen.
#include "common/format.h"
#include "console/console.h"
#include "scores/layout.h"
#include "scores/scores.h"

namespace {


// The caller chose Stop at a paging prompt: the list ends here.
bool StopAfterRow(Door& door) {
  if (!door.con.stopRequested) return false;
  door.con.stopRequested = false;
  PrintEmptyLine(door);
  return true;
}

void ShowHighScorers(Door& door) {
  const ScoreHeader& h = door.header;
  Print(door, CenterText("ALL TIME HIGH SCORER"), 12);
  Print(door, CenterText(Rule(20)), 15);
  PrintPiece(door, Blanks(AllTimeMeasured(h)) + h.allTimeName, 11);
  PrintPiece(door, " on ", 7);
  PrintPiece(door, h.allTimeDate, 15);
  PrintPiece(door, " with ", 7);
  Print(door, MoneyText(h.allTimeScore), 10);
  PrintEmptyLine(door);
  if (!h.lastWeekName.empty()) {
    PrintPiece(door, Blanks(LastWeekMeasured(h)) + "Last Week's High Scorer, ", 7);
    PrintPiece(door, h.lastWeekName, 11);
    PrintPiece(door, ", with ", 7);
    Print(door, MoneyText(h.lastWeekScore), 10);
  }
  PrintEmptyLine(door);
}

// True when the caller stopped the list.
bool ShowAnsiBoard(Door& door) {
  Print(door, CenterText("Jackpotter! Game Scoreboard"), 14);
  PrintEmptyLine(door);
  ShowHighScorers(door);
  PrintPiece(door, "  Rank ", 15);
  PrintPiece(door, "   Last Played", 12);
  PrintPiece(door, "    Name                  ", 11);
  Print(door, "              Score", 10);
  Print(door, ColumnUnderline(), 15);
  for (int i = 1; i <= door.table.playerCount; ++i) {
    const PlayerRecord& p = door.table.at(i);
    const std::string money = MoneyText(p.score);
    PrintPiece(door, PadLeft(NumberText(i), 5) + std::string(6, ' '), 7);
    PrintPiece(door, p.lastPlayed, 15);
    PrintPiece(door, "    " + NameField(p.name, money), 11);
    Print(door, money, 10);
    if (StopAfterRow(door)) return true;
  }
  Print(door, ClosingRule(), 15);
  return false;
}

bool ShowTextBoard(Door& door) {
  Print(door, "      Jackpotter! Game Scoreboard", 14);
  Print(door, DashRule(), 14);
  for (int i = 1; i <= door.table.playerCount; ++i) {
    Print(door, TextRow(door.table.at(i)), 14);
    if (StopAfterRow(door)) return true;
  }
  Print(door, DashRule(), 14);
  return false;
}

}  // namespace

void ShowScoreboard(Door& door) {
  ClearScreen(door);
  const bool stopped = door.con.ansiMode ? ShowAnsiBoard(door) : ShowTextBoard(door);
  if (!stopped) PrintEmptyLine(door);
}

void ShowStats(Door& door) {
  const PlayerRecord& p = door.table.at(door.table.currentPlayer);
  const std::string rule = door.con.ansiMode ? Rule(28) : std::string(28, '-');
  PrintPiece(door, "Your ", 11);
  PrintPiece(door, "Stats ", 14);
  PrintPiece(door, "as of ", 11);
  Print(door, door.todayText, 15);
  Print(door, rule, 15);
  PrintPiece(door, "Score", 11);
  PrintPiece(door, ": ", 15);
  Print(door, MoneyText(p.score), 10);
  PrintPiece(door, "Total Winnings", 15);
  PrintPiece(door, ": ", 15);
  Print(door, MoneyText(p.totalWinnings), 10);
  PrintPiece(door, "Total Losses", 12);
  PrintPiece(door, ": ", 15);
  Print(door, MoneyText(p.totalLosses), 12);
  Print(door, rule, 15);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
}
