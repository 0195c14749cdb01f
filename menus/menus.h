// menus/menus.h: the opening screen with the display-mode choice and the
// announcements, the main menu, and the instructions and payoff table.
#pragma once

#include "console/door.h"

// The very first line a caller gets: the key that takes reader mode.
void OfferReaderMode(Door& door);
// Title (whose prompt also takes that key), display-mode question for a text-only caller, the all-time high
// scorer, the last super jackpot winner and the jackpot; then MainMenu.
// True when the caller chooses to play, false when the caller left.
[[nodiscard]] bool ShowOpeningScreen(Door& door);
// Loops over the menu commands: true for Play; Exit closes the door (CloseDoor)
// and gives false.
[[nodiscard]] bool MainMenu(Door& door);

// How to play, then the question whether to show the payoff table.
void ShowInstructions(Door& door);
// The payout rules as a picture of winning lines; cannot be stopped early.
void ShowPayoffTable(Door& door);
