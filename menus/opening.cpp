// menus/opening.cpp: the title screen, the display-mode choice of a caller
// without ANSI, and the announcements before the menu.
#include <string>

#include "console/console.h"
#include "console/display.h"
#include "menus/menu_view.h"
#include "menus/menus.h"

namespace {

// The key the very first line names: any caller may take reader mode at the
// title's prompt, whatever the drop file said.
constexpr const char* kReaderKeys = "Rr";

void PressEnterOrReader(Door& door) {
  auto& con = door.con;
  con.allowedKeys = kReaderKeys;
  con.maxInputLength = 1;
  PressEnter(door);
  // R alone: a caller typing something else that holds an R meant no choice.
  if (!con.inputText.empty() && !con.keyRefused && con.mode != DisplayMode::Reader) {
    SetReaderMode(door);
    PrintEmptyLine(door);
  }
}

}  // namespace

bool ShowOpeningScreen(Door& door) {
  ClearScreen(door);
  for (int i = 0; i < 4; ++i) PrintEmptyLine(door);
  MenuViewOf(door).Title(door);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  PressEnterOrReader(door);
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

void OfferReaderMode(Door& door) {
  // What a speech program reads first; the other modes' screens clear it.
  Print(door, "Screen reader users: type R and Enter at the first prompt for plain text.", 7);
}

const MenuView& MenuViewOf(const Door& door) {
  return ForMode<MenuView>(door, AnsiMenuView(), TextMenuView(), ReaderMenuView());
}
