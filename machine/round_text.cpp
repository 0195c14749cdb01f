// machine/round_text.cpp: the round in the text-only mode: line after line,
// the reels' frames on one line.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "machine/round_view.h"

namespace {

// Frame is not overridden, so ShowFrame draws the ten frames of each reel over one another with
// backspaces on a single line.
class TextRound final : public RoundView {
 public:
  // Two lines: the padded bankroll, then the turn and the limit, each padded to three characters.
  void Status(Door& door) const override {
    const auto& game = door.game;
    PrintPiece(door, "Cash on Hand", 10);
    PrintPiece(door, "-", 15);
    Print(door, BankrollText(game.currentScore), 10);
    PrintPiece(door, "Turn -", 7);
    PrintPiece(door, TurnText(game.turnNumber), 7);
    PrintPiece(door, " of", 7);
    Print(door, TurnText(game.turnLimit), 7);
  }
  // Digits and commas only; B and R are not offered in this mode.
  void BetPrompt(Door& door) const override { PlaceYourBet(door, "0123456789,"); }
  void RepeatedBet(Door& door) const override {
    PrintEmptyLine(door);
    Print(door, "Repeat Last Bet of - $" + AmountText(door.game.bet), 10);
  }
  void InvalidBet(Door& door) const override {
    PrintPiece(door, "      Invalid Bet, ", 12);
    Print(door, "Bet again!", 14);
  }
  void TooMuch(Door& door) const override {
    PrintEmptyLine(door);
    PrintPiece(door, "You bet more ", 12);
    PrintPiece(door, "money ", 10);
    Print(door, "than you have!!", 12);
    PrintEmptyLine(door);
  }
  // The frames were printed with no line end, so these empty lines finish that line and leave
  // space before the outcome.
  void ReelsStopped(Door& door, const std::array<int, kReelCount>&) const override {
    for (int i = 0; i < 3; ++i) PrintEmptyLine(door);
  }
  void SuperJackpot(Door& door, double amount) const override {
    SuperJackpotLetters(door);
    PrintEmptyLine(door);
    PrintEmptyLine(door);
    YouWinAmount(door, amount);
    // Ten BEL bytes go out raw after the amount, whatever the bell setting.
    LineEndAfter(door, std::string(10, '\a'));
    PrintEmptyLine(door);
  }
  void Won(Door& door, double amount) const override {
    PrintPiece(door, "You Won - $" + AmountText(amount), 10);
    LineEndAfter(door, "\a");
  }
  void Lost(Door& door, double amount) const override {
    Print(door, "You Lost - $" + AmountText(amount), 12);
  }
};

}  // namespace

const RoundView& TextRoundView() {
  static const TextRound view;
  return view;
}
