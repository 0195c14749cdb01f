// scores/boards_ansi.cpp: the scoreboard and game over in the ANSI modes.
#include "common/format.h"
#include "console/console.h"
#include "scores/board_view.h"
#include "scores/layout.h"

namespace {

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

class AnsiBoards final : public BoardView {
 public:
  bool Scoreboard(Door& door) const override { return ShowAnsiBoard(door); }
  void GameOverBegins(Door& door, bool played) const override {
    if (played) {  // the game screen is still up: clear its prompt line first
      MoveTo(door, 15, 16);
      PrintPiece(door, std::string(48, ' '), door.con.outColor);
      MoveTo(door, 15, 26);
      PressEnter(door);
    }
    ClearScreen(door);
    PrintEmptyLine(door);
  }
  void ScoreboardQuestion(Door& door) const override {
    PrintPiece(door, "Do you want to see ", 3);
    PrintPiece(door, "Game Scoreboard", 12);
    PrintPiece(door, " ([Y]/N)", 15);
    door.con.outText = "? ";
    door.con.outColor = 3;
  }
};

}  // namespace

const BoardView& AnsiBoardView() {
  static const AnsiBoards view;
  return view;
}
