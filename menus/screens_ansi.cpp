// menus/screens_ansi.cpp: the menus' screens in the ANSI modes: centred
// lines in colour, line-drawing rules.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "menus/lines.h"
#include "menus/menu_view.h"

namespace {

class AnsiMenus final : public MenuView {
 public:
  void Title(Door& door) const override {
    const std::string version = std::string("Version ") + kVersionText;
    Print(door, CenterText(" Jackpotter!"), 12);
    Print(door, CenterText(" " + version), 14);
    PrintEmptyLine(door);
    const Piece credits[] = {{"A Five-Reel Slot Machine for Your BBS", 15},
                             {"Free to Play - No Real Money Is Ever Wagered", 12},
                             {"Written by the Jackpotter! Developers", 15}};
    for (const Piece& credit : credits) {
      Print(door, CenterText(credit.text), credit.color);
      PrintEmptyLine(door);
    }
  }
  void AllTimeHighScorer(Door& door) const override {
    const auto& header = door.header;
    Print(door, CenterText("ALL TIME HIGH SCORER"), 12);
    Print(door, CenterText(Rule(door, 20)), 15);
    PrintCentredPieces(door, {{header.allTimeName, 11},
                              {" on ", 7},
                              {header.allTimeDate, 15},
                              {" with ", 7},
                              {MoneyText(header.allTimeScore), 10}});
  }
  void LastJackpotWinner(Door& door) const override {
    const auto& header = door.header;
    PrintPiece(door, "                  Last  ", 11);
    PrintSuperJackpotLetters(door);
    Print(door, " Winner was:", 11);
    Print(door, CenterText(Rule(door, 43)), 15);
    PrintCentredPieces(door, {{header.jackpotWinnerName, 11},
                              {" on ", 7},
                              {header.jackpotWinnerDate, 15},
                              {" who won ", 7},
                              {MoneyText(header.jackpotWinnerAmount), 10}});
  }
  void ProgressiveJackpot(Door& door) const override {
    Print(door, CenterText("Progressive Jackpot is up to:"), 12);
    Print(door, CenterText(Rule(door, 29)), 15);
    Print(door, CenterText(MoneyText(door.header.superJackpot)), 10);
  }
  void LastWeeksHighScorer(Door& door) const override {
    const auto& header = door.header;
    PrintPieces(door, {{"Last Week's High Scorer - ", 7},
                       {header.lastWeekName, 11},
                       {" with ", 7},
                       {MoneyText(header.lastWeekScore), 10}});
  }
  void Instructions(Door& door) const override {
    PrintPieces(door, {{"Playing the game is simple, just place a ", 3},
                       {"BET ", 10},
                       {"and let the wheels spin.", 3}});
    PrintPieces(door, {{"To repeat your last ", 3},
                       {"BET ", 10},
                       {"just hit ", 3},
                       {"[ENTER].  ", 15},
                       {"To end the game place a ", 3}});
    PrintPieces(door, {{"BET ", 10}, {"of ", 3}, {"0", 14}, {".  ", 3}});
    PrintEmptyLine(door);
    PrintPieces(door, {{"There is a ", 3},
                       {"SUPER JACKPOT ", 15},
                       {"which starts out at ", 3},
                       {"$100,000,000 ", 10},
                       {"and goes up", 3}});
    PrintPieces(door, {{"$10,000 ", 10}, {"every time the ", 3}, {"GAME ", 14}, {"is played.", 3}});
    PrintEmptyLine(door);
    PrintPieces(door, {{"Every week the ", 3},
                       {"Scores ", 14},
                       {"are ", 3},
                       {"reset ", 14},
                       {"and everybody starts out at ", 3},
                       {"$500,000", 10},
                       {".", 3}});
    PrintPieces(
        door,
        {{"The ", 3}, {"SUPER JACKPOT ", 15}, {"will carry ", 3}, {"over from week to week.", 3}});
    PrintEmptyLine(door);
    PrintPieces(door, {{"Play carefully", 12},
                       {", ", 3},
                       {"if you lose all of your ", 3},
                       {"MONEY ", 10},
                       {"you will have to wait", 3}});
    PrintPieces(door,
                {{"until NEXT ", 3}, {"Monday ", 6}, {"to play again.  ", 3}, {"Good Luck!", 14}});
    PrintEmptyLine(door);
    PrintPiece(door, "Do want to see the ODDS Table ", 14);
    door.con.outText = "([Y]/N)? ";
    door.con.outColor = 15;
  }
};

}  // namespace

const MenuView& AnsiMenuView() {
  static const AnsiMenus view;
  return view;
}
