// menus/lines.cpp: coloured pieces, centring and rules for the menu screens.
#include "menus/lines.h"

#include "common/format.h"
#include "console/console.h"
#include "console/display.h"

void PrintPieces(Door& door, std::initializer_list<Piece> pieces) {
  std::size_t left = pieces.size();
  for (const Piece& piece : pieces) {
    if (--left == 0) {
      Print(door, piece.text, piece.color);
    } else {
      PrintPiece(door, piece.text, piece.color);
    }
  }
}

void PrintCentredPieces(Door& door, std::initializer_list<Piece> pieces) {
  std::size_t length = 0;
  for (const Piece& piece : pieces) length += piece.text.size();
  const std::string blanks(static_cast<std::size_t>(CenterBlanks(length)), ' ');
  // Blanks show no colour, so they keep the one selected now.
  PrintPiece(door, blanks, door.con.outColor);
  PrintPieces(door, pieces);
}

void PrintInCurrentColor(Door& door, std::string_view text) {
  door.con.outText = text;
  PrintLine(door);
}

std::string Rule(const Door& door, std::size_t count) {
  return std::string(count, ViewOf(door).RuleCharacter());
}

void PrintSuperJackpotLetters(Door& door) {
  for (const Piece& piece : {Piece{"S ", 15}, {"U ", 6}, {"P ", 10}, {"E ", 11}, {"R ", 14},
                             {" J ", 15}, {"A ", 2}, {"C ", 12}, {"K ", 11}, {"P ", 14},
                             {"O ", 10}, {"T ", 12}})
    PrintPiece(door, piece.text, piece.color);
}
