// menus/main_menu.cpp: the main menu and its commands.
#include <cctype>
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "host/watch/watch.h"
#include "console/display.h"
#include "menus/lines.h"
#include "menus/menu_view.h"
#include "menus/menus.h"
#include "scores/scores.h"

namespace {

char AskCommand(Door& door) {
  auto& con = door.con;
  MenuViewOf(door).Menu(door);
  GetInput(door);
  // Taken before the line ends: on a short page they bring a More prompt,
  // whose own answer would take its place.
  const char command =
      con.inputText.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(con.inputText[0])));
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  return command;
}

void ShowLastWeeksHighScorer(Door& door) {
  PrintEmptyLine(door);
  MenuViewOf(door).LastWeeksHighScorer(door);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
}

// A newcomer's record is not in the file until the visit is saved, so the
// board leaves it out while it is shown.
void ShowScoreboardWithoutNewcomer(Door& door) {
  auto& table = door.table;
  const bool leave_out = !table.playerFound && table.playerCount > 0;
  struct Restore {
    PlayerTable& table;
    bool active;
    ~Restore() {
      if (active) ++table.playerCount;
    }
  } restore{table, leave_out};
  if (leave_out) --table.playerCount;
  door.con.nonStop = 0;
  ShowScoreboard(door);
}

// "Press [ENTER] to return to " and where; only ENTER ends the wait.
void WaitToReturnTo(Door& door, const std::string& where) {
  ViewOf(door).ReturnPrompt(door, where, 14);
  door.con.allowedKeys.clear();
  GetInput(door);
}

void ShowScoreboardFromMenu(Door& door) {
  ShowScoreboardWithoutNewcomer(door);
  WaitToReturnTo(door, "Menu");
  PrintEmptyLine(door);
  PrintEmptyLine(door);
}

void ExitWithoutPlaying(Door& door) {
  auto& table = door.table;
  PrintEmptyLine(door);
  if (!table.playerFound && table.playerCount > 0) --table.playerCount;
  // Nothing of this visit is stored, not even when the caller hangs up or
  // idles at the last prompt: the caller did not play today.
  door.game.saved = true;
  door.con.nonStop = 0;
  ShowScoreboard(door);
  WaitToReturnTo(door, door.visit.bbsName);
  PrintEmptyLine(door);
  CloseDoor(door);
}

}  // namespace

bool MainMenu(Door& door) {
  door.facts.where = host::watch::Where::Menu;
  for (;;) {
    switch (AskCommand(door)) {
      case 'P':
        return true;
      case 'L':
        ShowLastWeeksHighScorer(door);
        break;
      case 'Y':
        ShowStats(door);
        PrintEmptyLine(door);
        break;
      case 'S':
        ShowScoreboardFromMenu(door);
        break;
      case 'I':
        ShowInstructions(door);
        PrintEmptyLine(door);
        break;
      case 'E':
        ExitWithoutPlaying(door);
        return false;
      default:  // ENTER alone
        for (int i = 0; i < 3; ++i) PrintEmptyLine(door);
        break;
    }
  }
}

void MenuView::Menu(Door& door) const {
  auto& con = door.con;
  con.lineCount = 0;
  Print(door, "Jackpotter! Menu", 11);
  Print(door, Rule(door, 29), 15);
  struct Item {
    const char* key;
    const char* rest;
    int color;
  };
  for (const Item& item :
       {Item{"P", "lay Jackpotter!", 10}, Item{"L", "ast Week's High Scorer", 13},
        Item{"Y", "our Stats", 11}, Item{"S", "coreboard", 14},
        Item{"I", "nstructions & Payoff Table", 15}, Item{"E", "xit Jackpotter!", 11}})
    PrintPieces(door, {{"[", 12}, {item.key, 15}, {"]", 12}, {item.rest, item.color}});
  Print(door, Rule(door, 29), 15);
  for (const Piece& piece :
       {Piece{"Command ", 11}, Piece{"( ", 12}, Piece{"P ", 10}, Piece{"L ", 13}, Piece{"Y ", 11},
        Piece{"S ", 14}, Piece{"I ", 15}, Piece{"E ", 11}, Piece{")", 12}})
    PrintPiece(door, piece.text, piece.color);
  con.outText = ": ";
  con.outColor = 15;
  con.maxInputLength = 1;
  con.allowedKeys = "PpLlYySsIiEe";
}
