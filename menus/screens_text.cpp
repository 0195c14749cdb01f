// menus/screens_text.cpp: the menus' screens in the text-only mode: short
// lines, not centred, dashes for rules; the display question.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "console/display.h"
#include "menus/lines.h"
#include "menus/menu_view.h"

namespace {

class TextMenus final : public MenuView {
 public:
  void Title(Door& door) const override {
    // Text-only callers may have narrow screens: short lines, not centred.
    PrintInCurrentColor(door, "Jackpotter!");
    PrintInCurrentColor(door, std::string("Version ") + kVersionText);
    PrintInCurrentColor(door, "A five-reel slot machine");
    PrintInCurrentColor(door, "for your BBS.");
    PrintInCurrentColor(door, "Free to play - no real money wagered.");
    PrintInCurrentColor(door, "Written by the Jackpotter! developers.");
    PrintEmptyLine(door);
  }
  // A caller in text-only mode may switch to one of the ANSI modes, or to
  // reader mode.
  void ChooseDisplay(Door& door) const override {
    auto& con = door.con;
    do {
      PrintEmptyLine(door);
      PrintEmptyLine(door);
      for (const char* line :
           {"      Choose Display Mode:", "-------------------------------",
            "[1] - ANSI/Graphics ..... Color", "[2] - ANSI/Graphics ...... Mono",
            "[3] - Text only .......... Mono", "[4] - Screen reader ..... Plain",
            "-------------------------------"})
        PrintInCurrentColor(door, line);
      con.outText = "Your Choice - (1,2,3,4): ";
      con.allowedKeys = "1234";
      GetInput(door);
    } while (con.inputText.empty());
    if (con.inputText == "1") SetColorMode(door);
    if (con.inputText == "2") SetMonoAnsiMode(door);
    if (con.inputText == "4") SetReaderMode(door);
    AskForPasteMarks(door);
    // The caller's screen is cleared the text-only way, whatever was chosen
    // but reader mode, whose speech program would read a form feed out; a
    // terminal that now gets ANSI is also cleared and homed the ANSI way,
    // since most leave the cursor where it was on a form feed.
    con.pendingPrefix = con.mode == DisplayMode::Reader ? "" : door.visit.formFeed;
    if (DrawsWithAnsi(con.mode)) con.pendingPrefix += ViewOf(door).Clear(door, true);
    con.noLineEnd = 1;
    PrintLine(door);
    if (door.visit.localScreenOn) pc::ClearLocalScreen();
    DrawStatusLine(door);
    con.lineCount = 0;
  }
  void AllTimeHighScorer(Door& door) const override {
    const auto& header = door.header;
    PrintInCurrentColor(door, "ALL TIME HIGH SCORER");
    PrintInCurrentColor(door, "--------------------");
    PrintInCurrentColor(door, header.allTimeName + " on " + header.allTimeDate + " with " +
                                  MoneyText(header.allTimeScore));
  }
  void LastJackpotWinner(Door& door) const override {
    const auto& header = door.header;
    PrintInCurrentColor(door, "Last SuperJackpot Winner:");
    PrintInCurrentColor(door, "-------------------------");
    PrintInCurrentColor(door, header.jackpotWinnerName + " on " + header.jackpotWinnerDate);
    PrintInCurrentColor(door, "who won " + MoneyText(header.jackpotWinnerAmount));
  }
  void ProgressiveJackpot(Door& door) const override {
    PrintInCurrentColor(door, "Progressive Jackpot is up to:");
    PrintInCurrentColor(door, "-----------------------------");
    PrintInCurrentColor(door, MoneyText(door.header.superJackpot));
  }
  void LastWeeksHighScorer(Door& door) const override {
    PrintInCurrentColor(door, "Last Week's High Scorer:");
    PrintInCurrentColor(door, "------------------------");
    PrintInCurrentColor(door,
                        door.header.lastWeekName + " with " + MoneyText(door.header.lastWeekScore));
  }
  void Instructions(Door& door) const override {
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
};

}  // namespace

const MenuView& TextMenuView() {
  static const TextMenus view;
  return view;
}
