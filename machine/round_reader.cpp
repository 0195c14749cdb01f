// machine/round_reader.cpp: the round in reader mode: one line a fact, a spin
// one line of the five symbols, then the outcome and the bankroll in words.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "machine/round_view.h"
#include "pc/pc.h"

namespace {

// "=Bar" is drawn so on the reels; a reader says the word.
std::string SpokenName(const Door& door, int symbol) {
  // Only one leading '=' goes: "=Bar" is spoken as "Bar", and the other names pass unchanged.
  std::string name = door.game.symbolNames.at(static_cast<std::size_t>(symbol));
  if (!name.empty() && name[0] == '=') name.erase(0, 1);
  return name;
}

void Bankroll(Door& door) {
  Print(door, "Bankroll " + MoneyText(door.game.currentScore) + ".", 10);
}

class ReaderRound final : public RoundView {
 public:
  void Status(Door& door) const override {
    const auto& game = door.game;
    Print(door, "Turn " + NumberText(game.turnNumber) + " of " + NumberText(game.turnLimit) + ".",
          7);
    Bankroll(door);
    // "1 minute." takes the singular; every other count, 0 included, takes "minutes."
    const std::int32_t minutes = MinutesLeft(door);
    Print(door, "Time left: " + NumberText(minutes) + (minutes == 1 ? " minute." : " minutes."), 7);
  }
  void BetPrompt(Door& door) const override {
    auto& con = door.con;
    // Turn 1 does not offer a repeat because an empty answer on that turn ends the round. The keys
    // leave out B and R, so the bell and redraw answers never come in this mode.
    con.outText = door.game.turnNumber == 1
                      ? "Your bet in dollars, or 0 to end the game: "
                      : "Your bet in dollars; Enter bets " + MoneyText(door.game.bet) +
                            " again, 0 ends the game: ";
    con.outColor = 14;
    con.maxInputLength = 15;
    con.allowedKeys = "0123456789,";
  }
  void RepeatedBet(Door& door) const override {
    Print(door, "You bet " + MoneyText(door.game.bet) + " again.", 10);
  }
  void InvalidBet(Door& door) const override {
    Print(door, "That is not a bet. Type the dollars in digits.", 12);
  }
  void TooMuch(Door& door) const override {
    Print(door,
          "You bet more money than you have. Your bankroll is " +
              MoneyText(door.game.currentScore) + ".",
          12);
  }
  // No frames: the reels turn as in every mode, silently.
  void Frame(Door& door, int, int) const override { pc::DelayTicks(door.visit.localMode ? 1 : 0); }
  // One spoken line such as "Reels: Cherry, Lemon, Bar, Bell, Plum.", with a comma after each
  // symbol but the last.
  void ReelsStopped(Door& door, const std::array<int, kReelCount>& symbols) const override {
    std::string line = "Reels: ";
    for (std::size_t i = 0; i < symbols.size(); ++i)
      line += SpokenName(door, symbols[i]) + (i + 1 < symbols.size() ? ", " : ".");
    Print(door, line, 15);
  }
  void SuperJackpot(Door& door, double amount) const override {
    // The BEL goes out raw through LineEndAfter, so it sounds even when the player has turned the
    // bell off.
    PrintPiece(door, "Super jackpot! You won " + MoneyText(amount) + ".", 10);
    LineEndAfter(door, "\a");
    Bankroll(door);
  }
  void Won(Door& door, double amount) const override {
    PrintPiece(door, "You won " + MoneyText(amount) + ".", 10);
    LineEndAfter(door, "\a");
    Bankroll(door);
  }
  void Lost(Door& door, double amount) const override {
    // A loss carries no bell; like every outcome it is followed by the bankroll.
    Print(door, "You lost " + MoneyText(amount) + ".", 12);
    Bankroll(door);
  }
};

}  // namespace

// One shared instance, built on first use.
const RoundView& ReaderRoundView() {
  static const ReaderRound view;
  return view;
}
