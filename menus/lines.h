// menus/lines.h: how the menu screens print a line made of coloured pieces.
// Internal to the menus.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/door.h"

struct Piece {
  std::string_view text;
  int color;
};

// Prints the pieces in their colours; the line ends after the last piece.
void PrintPieces(Door& door, std::initializer_list<Piece> pieces);
// The same line centred as a whole: its blanks first, in the current colour.
void PrintCentredPieces(Door& door, std::initializer_list<Piece> pieces);
// "S U P E R  J A C K P O T " letter by letter in its colours, no line end.
void PrintSuperJackpotLetters(Door& door);
// A line in whatever colour is selected now (the text-only screens).
void PrintInCurrentColor(Door& door, std::string_view text);
// count rule characters: the line-drawing one with ANSI, dashes without.
std::string Rule(const Door& door, std::size_t count);
