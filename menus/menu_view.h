// menus/menu_view.h: what the menus say, drawn by each display mode:
// menus/screens_ansi.cpp, menus/screens_text.cpp, menus/screens_reader.cpp.
// The menu and the payoff table look alike in the ANSI and text-only modes
// (the base class's, beside the code that uses them). Internal to the menus.
#pragma once
#include "console/door.h"

class MenuView {
 public:
  virtual ~MenuView() = default;
  virtual void Title(Door& door) const = 0;
  // The display question, where this mode asks it.
  virtual void ChooseDisplay(Door&) const {}
  // The announcements; each is called only when it has a name to show.
  virtual void AllTimeHighScorer(Door& door) const = 0;
  virtual void LastJackpotWinner(Door& door) const = 0;
  virtual void ProgressiveJackpot(Door& door) const = 0;
  virtual void LastWeeksHighScorer(Door& door) const = 0;
  // The menu and its prompt, up to the wait.
  virtual void Menu(Door& door) const;
  // How to play and the question whether to see the table, up to the wait.
  virtual void Instructions(Door& door) const = 0;
  virtual void PayoffTable(Door& door) const;
};

const MenuView& MenuViewOf(const Door& door);
const MenuView& AnsiMenuView();
const MenuView& TextMenuView();
const MenuView& ReaderMenuView();
