// menus/help.cpp: the instructions and the payoff table; the table as the
// ANSI and text-only modes draw it.
#include <cctype>
#include <string>

#include "console/console.h"
#include "menus/lines.h"
#include "menus/menu_view.h"
#include "menus/menus.h"

namespace {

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
  MenuViewOf(door).Instructions(door);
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
  MenuViewOf(door).PayoffTable(door);
  con.noStopChoice = false;
  PressEnter(door);
  con.nonStop = 0;
  PrintEmptyLine(door);
}

void MenuView::PayoffTable(Door& door) const {
  PrintCherries(door);
  PrintLemons(door);
  PrintOrangesPlumsBell(door);
  PrintSuperJackpot(door);
}
