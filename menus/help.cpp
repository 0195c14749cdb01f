// menus/help.cpp: the instructions and the payoff table.
#include <cctype>
#include <string>

#include "console/console.h"
#include "menus/lines.h"
#include "menus/menus.h"

namespace {

void ShowColorInstructions(Door& door) {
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

void ShowTextInstructions(Door& door) {
  PrintPiece(door, "", 14);  // selects the colour for the whole text
  for (const char* line :
       {"Playing the Game is simple, just place ", "a BET and let the wheels spin.  To ",
        "repeat your last BET just hit [ENTER].", "To end the Game place a BET of '0'.", "",
        "There is a SUPER JACKPOT which starts ", "out at $100,000,000 and goes up $10,000 ",
        "every time the Game is played. ", "", "Every week the Scores are reset and",
        "everybody starts out at $500,000.", "The SUPER JACKPOT will carry over from",
        "week to week.  ", "", "Play carefully if you lose all of your",
        "MONEY you will have to wait until", "NEXT Monday to play again.  Good Luck!", ""})
    PrintInCurrentColor(door, line);
  door.con.outText = "Do want to see the ODDS Table ([Y]/N)? ";
}

// A rule under a heading, after some blanks.
void PrintRule(Door& door, std::size_t blanks, std::size_t count) {
  Print(door, std::string(blanks, ' ') + Rule(door, count), 15);
}

// The rows of a symbol that pays counted from either end: X the symbol of
// the block, O anything else.
void PrintEitherEnd(Door& door, int color, std::string_view xs, std::string_view os,
                    std::string_view pays) {
  PrintPieces(door, {{xs, color},
                     {os, 15},
                     {" -OR-  ", 3},
                     {os, 15},
                     {xs.substr(0, xs.size() - 1), color},
                     {pays, 15}});
}

void PrintCherries(Door& door) {
  Print(door, "         Cherries", 12);
  PrintRule(door, 0, 26);
  PrintEitherEnd(door, 12, "X ", "O O O O ", "   2 to 1");
  PrintEitherEnd(door, 12, "X X ", "O O O ", "   5 to 1");
  PrintEitherEnd(door, 12, "X X X ", "O O ", "  10 to 1");
  PrintEitherEnd(door, 12, "X X X X ", "O ", "  40 to 1");
  PrintPieces(door, {{"         X X X X X         ", 12}, {"100 to 1", 15}});
  PrintEmptyLine(door);
}

void PrintLemons(Door& door) {
  Print(door, "          Lemons", 14);
  PrintRule(door, 0, 26);
  PrintEitherEnd(door, 14, "X X ", "O O O ", "   2 to 1");
  PrintEitherEnd(door, 14, "X X X ", "O O ", "   5 to 1");
  PrintEitherEnd(door, 14, "X X X X ", "O ", "  20 to 1");
  PrintPieces(door, {{"         X X X X X          ", 14}, {"50 to 1", 15}});
  PrintEmptyLine(door);
}

void PrintOrangesPlumsBell(Door& door) {
  Print(door, "          Oranges", 6);
  PrintRule(door, 7, 13);
  PrintPieces(door, {{"         X X X ", 6}, {"O O          10 to 1", 15}});
  PrintPieces(door, {{"         X X X X ", 6}, {"O          15 to 1", 15}});
  PrintPieces(door, {{"         X X X X X ", 6}, {"         20 to 1", 15}});
  PrintEmptyLine(door);
  Print(door, "           Plums", 5);
  PrintRule(door, 7, 13);
  PrintPieces(door, {{"         X X X X ", 5}, {"O          12 to 1", 15}});
  PrintPieces(door, {{"         X X X X X ", 5}, {"         18 to 1", 15}});
  PrintEmptyLine(door);
  Print(door, "           Bell ", 11);
  PrintRule(door, 7, 13);
  PrintPieces(door, {{"         X X X X X          ", 11}, {"25 to 1", 15}});
  PrintEmptyLine(door);
}

void PrintSuperJackpot(Door& door) {
  PrintPiece(door, "   ", 15);
  PrintSuperJackpotLetters(door);
  PrintEmptyLine(door);  // ends the line in the colour of its last letter
  PrintRule(door, 0, 30);
  Print(door, "   =Bar =Bar =Bar =Bar =Bar", 15);
  PrintEmptyLine(door);
}

}  // namespace

void ShowInstructions(Door& door) {
  auto& con = door.con;
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  con.lineCount = 0;
  if (con.ansiMode) {
    ShowColorInstructions(door);
  } else {
    ShowTextInstructions(door);
  }
  con.maxInputLength = 1;
  con.allowedKeys = "YyNn";
  GetInput(door);
  const bool no =
      !con.inputText.empty() && std::toupper(static_cast<unsigned char>(con.inputText[0])) == 'N';
  if (!no) ShowPayoffTable(door);
}

void ShowPayoffTable(Door& door) {
  auto& con = door.con;
  // The table is short and must be read whole: paging offers no Stop.
  con.noStopChoice = true;
  con.nonStop = 0;
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  con.lineCount = 0;
  PrintCherries(door);
  PrintLemons(door);
  PrintOrangesPlumsBell(door);
  PrintSuperJackpot(door);
  con.noStopChoice = false;
  PressEnter(door);
  con.nonStop = 0;
  PrintEmptyLine(door);
}
