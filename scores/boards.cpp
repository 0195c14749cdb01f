// scores/boards.cpp: the scoreboard and the stats screen.
#include "common/format.h"
#include "console/console.h"
#include "console/display.h"
#include "scores/board_view.h"
#include "scores/scores.h"

bool StopAfterRow(Door& door) {
  if (!door.con.stopRequested) return false;
  door.con.stopRequested = false;
  PrintEmptyLine(door);
  return true;
}

void ShowScoreboard(Door& door) {
  ClearScreen(door);
  const bool stopped = BoardViewOf(door).Scoreboard(door);
  if (!stopped) PrintEmptyLine(door);
}

void ShowStats(Door& door) { BoardViewOf(door).Stats(door); }

void BoardView::Stats(Door& door) const {
  const PlayerRecord& p = door.table.at(door.table.currentPlayer);
  const std::string rule(28, ViewOf(door).RuleCharacter());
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

namespace {
const std::string kSorting = "Sorting scores......";
}  // namespace

void BoardView::Saving(Door& door) const { PrintPiece(door, kSorting, 11); }

void BoardView::Saved(Door& door) const {
  for (std::size_t i = 0; i < kSorting.size(); ++i) EraseCharacter(door, LocalAttribute(door, door.con.outColor));
}

const BoardView& BoardViewOf(const Door& door) {
  return ForMode<BoardView>(door, AnsiBoardView(), TextBoardView(), ReaderBoardView());
}
