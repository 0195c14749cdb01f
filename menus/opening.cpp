// menus/opening.cpp: the title screen, the display-mode choice of a caller
// without ANSI, and the announcements before the menu.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "menus/lines.h"
#include "menus/menus.h"

namespace {

void ShowTitle(Door& door) {
  const std::string version = std::string("Version ") + kVersionText;
  if (door.con.ansiMode) {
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
    return;
  }
  // Text-only callers may have narrow screens: short lines, not centred.
  PrintInCurrentColor(door, "Jackpotter!");
  PrintInCurrentColor(door, version);
  PrintInCurrentColor(door, "A five-reel slot machine");
  PrintInCurrentColor(door, "for your BBS.");
  PrintInCurrentColor(door, "Free to play - no real money wagered.");
  PrintInCurrentColor(door, "Written by the Jackpotter! developers.");
  PrintEmptyLine(door);
}

// A caller in text-only mode may switch to one of the ANSI modes.
void AskDisplayMode(Door& door) {
  auto& con = door.con;
  do {
    PrintEmptyLine(door);
    PrintEmptyLine(door);
    for (const char* line : {"      Choose Display Mode:", "-------------------------------",
                             "[1] - ANSI/Graphics ..... Color", "[2] - ANSI/Graphics ...... Mono",
                             "[3] - Text only .......... Mono", "-------------------------------"})
      PrintInCurrentColor(door, line);
    con.outText = "Your Choice - (1,2,3): ";
    con.allowedKeys = "123";
    GetInput(door);
  } while (con.inputText.empty());
  if (con.inputText == "1") SetColorMode(door);
  if (con.inputText == "2") SetMonoAnsiMode(door);
  AskForPasteMarks(door);
  // The caller's screen is cleared the text-only way, whatever was chosen;
  // a terminal that now gets ANSI is also cleared and homed the ANSI way,
  // since most leave the cursor where it was on a form feed.
  con.pendingPrefix = door.visit.formFeed;
  if (con.ansiMode) con.pendingPrefix += con.escPrefix + "[2J" + con.escPrefix + "[H";
  con.noLineEnd = 1;
  PrintLine(door);
  if (door.visit.localScreenOn) pc::ClearLocalScreen();
  DrawStatusLine(door);
  con.lineCount = 0;
}

void AnnounceAllTimeHighScorer(Door& door) {
  const auto& header = door.header;
  if (header.allTimeName.empty()) return;
  const std::string money = MoneyText(header.allTimeScore);
  if (door.con.ansiMode) {
    Print(door, CenterText("ALL TIME HIGH SCORER"), 12);
    Print(door, CenterText(Rule(door, 20)), 15);
    PrintCentredPieces(door, {{header.allTimeName, 11},
                              {" on ", 7},
                              {header.allTimeDate, 15},
                              {" with ", 7},
                              {money, 10}});
  } else {
    PrintInCurrentColor(door, "ALL TIME HIGH SCORER");
    PrintInCurrentColor(door, "--------------------");
    PrintInCurrentColor(door, header.allTimeName + " on " + header.allTimeDate + " with " + money);
  }
}

void AnnounceLastJackpotWinner(Door& door) {
  const auto& header = door.header;
  if (header.jackpotWinnerName.empty()) return;
  const std::string money = MoneyText(header.jackpotWinnerAmount);
  if (door.con.ansiMode) {
    PrintPiece(door, "                  Last  ", 11);
    PrintSuperJackpotLetters(door);
    Print(door, " Winner was:", 11);
    Print(door, CenterText(Rule(door, 43)), 15);
    PrintCentredPieces(door, {{header.jackpotWinnerName, 11},
                              {" on ", 7},
                              {header.jackpotWinnerDate, 15},
                              {" who won ", 7},
                              {money, 10}});
  } else {
    PrintInCurrentColor(door, "Last SuperJackpot Winner:");
    PrintInCurrentColor(door, "-------------------------");
    PrintInCurrentColor(door, header.jackpotWinnerName + " on " + header.jackpotWinnerDate);
    PrintInCurrentColor(door, "who won " + money);
  }
}

void AnnounceProgressiveJackpot(Door& door) {
  const std::string money = MoneyText(door.header.superJackpot);
  if (door.con.ansiMode) {
    Print(door, CenterText("Progressive Jackpot is up to:"), 12);
    Print(door, CenterText(Rule(door, 29)), 15);
    Print(door, CenterText(money), 10);
  } else {
    PrintInCurrentColor(door, "Progressive Jackpot is up to:");
    PrintInCurrentColor(door, "-----------------------------");
    PrintInCurrentColor(door, money);
  }
}

}  // namespace

bool ShowOpeningScreen(Door& door) {
  ClearScreen(door);
  for (int i = 0; i < 4; ++i) PrintEmptyLine(door);
  ShowTitle(door);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  PressEnter(door);
  ClearScreen(door);
  if (!door.con.ansiMode) AskDisplayMode(door);
  AnnounceAllTimeHighScorer(door);
  PrintEmptyLine(door);
  AnnounceLastJackpotWinner(door);
  PrintEmptyLine(door);
  AnnounceProgressiveJackpot(door);
  PrintEmptyLine(door);
  return MainMenu(door);
}
