// scores/boards_reader.cpp: the scoreboard, the stats and game over in reader
// mode: one fact a line, each row a sentence.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "scores/board_view.h"

namespace {

void Say(Door& door, const std::string& line) { Print(door, line, 7); }

class ReaderBoards final : public BoardView {
 public:
  bool Scoreboard(Door& door) const override {
    const ScoreHeader& h = door.header;
    const int players = door.table.playerCount;
    Say(door, "Jackpotter! scoreboard, " + NumberText(players) +
                  (players == 1 ? " player." : " players."));
    if (!h.allTimeName.empty())
      Say(door, "All-time high scorer: " + h.allTimeName + ", with " + MoneyText(h.allTimeScore) +
                    " on " + h.allTimeDate + ".");
    if (!h.lastWeekName.empty())
      Say(door, "Last week's high scorer: " + h.lastWeekName + ", with " +
                    MoneyText(h.lastWeekScore) + ".");
    for (int i = 1; i <= players; ++i) {
      const PlayerRecord& p = door.table.at(i);
      Say(door, "Rank " + NumberText(i) + ": " + p.name + ", " + MoneyText(p.score) +
                    ", last played " + p.lastPlayed + ".");
      if (StopAfterRow(door)) return true;
    }
    Say(door, "End of the scoreboard.");
    return false;
  }
  void Stats(Door& door) const override {
    const PlayerRecord& p = door.table.at(door.table.currentPlayer);
    Say(door, "Your stats as of " + door.todayText + ".");
    Say(door, "Score: " + MoneyText(p.score) + ".");
    Say(door, "Total winnings: " + MoneyText(p.totalWinnings) + ".");
    Say(door, "Total losses: " + MoneyText(p.totalLosses) + ".");
    PrintEmptyLine(door);
  }
  void Saving(Door& door) const override { PrintPiece(door, "Saving your score. ", 7); }
  void Saved(Door& door) const override { Say(door, "Saved."); }
  void ScoreboardQuestion(Door& door) const override {
    door.con.outText = "See the scoreboard? Type Y or N; Enter means yes: ";
    door.con.outColor = 7;
  }
};

}  // namespace

const BoardView& ReaderBoardView() {
  static const ReaderBoards view;
  return view;
}
