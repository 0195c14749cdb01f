// scores/boards_text.cpp: the scoreboard and game over in the text-only mode.
#include "console/console.h"
#include "scores/board_view.h"
#include "scores/layout.h"

namespace {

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

class TextBoards final : public BoardView {
 public:
  bool Scoreboard(Door& door) const override { return ShowTextBoard(door); }
  void ScoreboardQuestion(Door& door) const override {
    door.con.outText = "View Game Scoreboard ([Y]/N)? ";
    door.con.outColor = 14;
  }
};

}  // namespace

const BoardView& TextBoardView() {
  static const TextBoards view;
  return view;
}
