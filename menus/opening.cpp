// menus/opening.cpp: the title screen, the display-mode choice of a caller
// without ANSI, and the announcements before the menu.
#include <string>

#include "console/console.h"
#include "console/display.h"
#include "menus/menu_view.h"
#include "menus/menus.h"

bool ShowOpeningScreen(Door& door) {
  ClearScreen(door);
  for (int i = 0; i < 4; ++i) PrintEmptyLine(door);
  MenuViewOf(door).Title(door);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  PressEnter(door);
  ClearScreen(door);
  MenuViewOf(door).ChooseDisplay(door);
  const MenuView& chosen = MenuViewOf(door);  // the question may change the mode
  const auto& header = door.header;
  if (!header.allTimeName.empty()) chosen.AllTimeHighScorer(door);
  PrintEmptyLine(door);
  if (!header.jackpotWinnerName.empty()) chosen.LastJackpotWinner(door);
  PrintEmptyLine(door);
  chosen.ProgressiveJackpot(door);
  PrintEmptyLine(door);
  return MainMenu(door);
}

const MenuView& MenuViewOf(const Door& door) {
  return ForMode<MenuView>(door, AnsiMenuView(), TextMenuView(), ReaderMenuView());
}
