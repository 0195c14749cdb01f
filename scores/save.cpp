// scores/save.cpp: game over, the ranking and the save of a visit.
#include <optional>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/display.h"
#include "host/watch/watch.h"
#include "pc/pc.h"
#include "scores/board_view.h"
#include "scores/scores.h"
#include "scores/table.h"

namespace {

constexpr double kJackpotAfterWin = 10000000;
constexpr double kJackpotStep = 10000;

// The visit's result, merged into the table just re-read.
void MergeVisit(Door& door) {
  auto& table = door.table;
  const auto& game = door.game;
  const std::string name = StoredName(door.visit.callerName);
  if (!table.playerFound)  // a newcomer, or one whom another node's reset dropped
    table.currentPlayer = static_cast<std::int16_t>(AppendPosition(table));
  PlayerRecord& record = table.at(table.currentPlayer);
  record.name = name;
  record.lastPlayed = door.todayText;
  record.score = game.currentScore;
  record.totalWinnings += game.visitWinnings;
  record.totalLosses += game.visitLosses;

  auto& header = door.header;
  if (game.currentScore > header.allTimeScore) {  // a tie keeps the older holder
    header.allTimeName = name;
    header.allTimeDate = door.todayText;
    header.allTimeScore = game.currentScore;
  }
  if (game.jackpotWon) {
    header.superJackpot = kJackpotAfterWin;
    header.jackpotWinnerName = name;
    header.jackpotWinnerDate = door.todayText;
    header.jackpotWinnerAmount = game.jackpotWonAmount;
  } else {
    header.superJackpot += kJackpotStep;  // on the value re-read: other nodes' steps stay
  }
}

}  // namespace

void SortPlayers(PlayerTable& table) {
  int start = 1;
  for (;;) {
    int swapped = 0;
    for (int i = start; i < table.playerCount; ++i) {
      if (!(table.at(i).score < table.at(i + 1).score)) continue;
      std::swap(table.at(i), table.at(i + 1));
      if (table.currentPlayer == i) {
        table.currentPlayer = static_cast<std::int16_t>(i + 1);
      } else if (table.currentPlayer == i + 1) {
        table.currentPlayer = static_cast<std::int16_t>(i);
      }
      swapped = i;
      start = i - 2 < 1 ? 1 : i - 2;
      break;
    }
    if (swapped == 0) return;
  }
}

void SaveScores(Door& door) {
  if (door.game.saved) return;  // the idle, time or carrier exit after GameOver's save
  RequireScoreFile(door);
  // Other nodes wait from the re-read until the new file and the bulletins
  // are in place, so every node merges into the latest file. A lock file
  // removed while held may have let another node save meanwhile: the save
  // is then merged again into what is there now.
  ScoreFileHold hold;
  std::optional<host::File> written;
  while (!written) {
    hold = ReadScoreFile(door, kStepRereadScores);
    MergeVisit(door);
    SortPlayers(door.table);
    written = WriteScoreFile(door, hold);
  }
  door.game.saved = true;
  WriteBulletins(door);
}

void GameOver(Door& door) {
  auto& con = door.con;
  const BoardView& view = BoardViewOf(door);
  door.facts.where = host::watch::Where::Leaving;
  const bool played = door.game.turnNumber > 0;
  view.GameOverBegins(door, played);
  PrintEmptyLine(door);
  if (played) {
    Print(door, "Game Over!", 6);
    PrintEmptyLine(door);
  }
  // The visit's own result: a caller who lost the last dollar just now is
  // told too, not only one who came in broke.
  if (door.game.currentScore == 0) Print(door, "You are Broke!", 12);

  view.Saving(door);
  SaveScores(door);
  view.Saved(door);

  ShowStats(door);
  view.ScoreboardQuestion(door);
  con.allowedKeys = "YyNn";
  con.maxInputLength = 1;
  GetInput(door);
  if (con.inputText.empty() || con.inputText == "Y" || con.inputText == "y") {
    con.nonStop = 0;
    ShowScoreboard(door);
    ViewOf(door).ReturnPrompt(door, door.visit.bbsName, 11);
    con.allowedKeys.clear();
    GetInput(door);
  }
  PrintEmptyLine(door);
}
