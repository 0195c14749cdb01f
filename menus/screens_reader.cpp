// menus/screens_reader.cpp: the menus' screens in reader mode: plain lines,
// one fact a line, and prompts that say what they take.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "menus/menu_view.h"

namespace {

void Say(Door& door, const std::string& line) { Print(door, line, 7); }

class ReaderMenus final : public MenuView {
 public:
  void Title(Door& door) const override {
    Say(door, std::string("Jackpotter! Version ") + kVersionText + ".");
    Say(door, "A five-reel slot machine for your BBS.");
    Say(door, "Free to play: no real money is ever wagered.");
  }
  void AllTimeHighScorer(Door& door) const override {
    const auto& h = door.header;
    Say(door, "All-time high scorer: " + h.allTimeName + ", with " + MoneyText(h.allTimeScore) +
                  " on " + h.allTimeDate + ".");
  }
  void LastJackpotWinner(Door& door) const override {
    const auto& h = door.header;
    Say(door, "Last super jackpot winner: " + h.jackpotWinnerName + ", who won " +
                  MoneyText(h.jackpotWinnerAmount) + " on " + h.jackpotWinnerDate + ".");
  }
  void ProgressiveJackpot(Door& door) const override {
    Say(door, "The progressive jackpot is up to " + MoneyText(door.header.superJackpot) + ".");
  }
  void LastWeeksHighScorer(Door& door) const override {
    const auto& h = door.header;
    Say(door, h.lastWeekName.empty() ? std::string("Last week had no high scorer.")
                                     : "Last week's high scorer: " + h.lastWeekName + ", with " +
                                           MoneyText(h.lastWeekScore) + ".");
  }
  void Menu(Door& door) const override {
    auto& con = door.con;
    con.lineCount = 0;
    for (const char* line :
         {"Main menu.", "P: play Jackpotter!", "L: last week's high scorer.", "Y: your stats.",
          "S: the scoreboard.", "I: instructions and payoff table.", "E: exit to the BBS."})
      Say(door, line);
    con.outText = "Your choice, P, L, Y, S, I, or E to exit: ";
    con.outColor = 7;
    con.maxInputLength = 1;
    con.allowedKeys = "PpLlYySsIiEe";
  }
  void Instructions(Door& door) const override {
    for (const char* line :
         {"How to play.", "Type a bet in dollars, and the five reels spin.",
          "Press Enter alone to bet your last bet again.", "Bet 0 to end the game.",
          "A game has 20 turns, and one more for every win.",
          "The super jackpot starts at $100,000,000.",
          "It goes up $10,000 every time the game is played.", "Five Bars win the super jackpot.",
          "The super jackpot carries over from week to week.",
          "Every Monday the scores are reset, and everybody starts with $500,000.",
          "If you lose all your money, you wait until next Monday to play again.", "Good luck!"})
      Say(door, line);
    door.con.outText = "See the payoff table? Type Y or N; Enter means yes: ";
    door.con.outColor = 7;
  }
  void PayoffTable(Door& door) const override {
    for (const char* line :
         {"Payoff table. Like symbols count from the left reel, or from either end where said.",
          "Five Bars win the super jackpot.", "Five Cherries pay 100 to 1.",
          "Five Lemons pay 50 to 1.", "Four Cherries from either end pay 40 to 1.",
          "Five Bells pay 25 to 1.", "Four Lemons from either end pay 20 to 1.",
          "Five Oranges pay 20 to 1.", "Five Plums pay 18 to 1.", "Four Oranges pay 15 to 1.",
          "Four Plums pay 12 to 1.", "Three Cherries from either end pay 10 to 1.",
          "Three Oranges pay 10 to 1.", "Three Lemons from either end pay 5 to 1.",
          "Two Cherries from either end pay 5 to 1.", "Two Lemons from either end pay 2 to 1.",
          "One Cherry at either end pays 2 to 1.", "End of the payoff table."})
      Say(door, line);
  }
};

}  // namespace

const MenuView& ReaderMenuView() {
  static const ReaderMenus view;
  return view;
}
