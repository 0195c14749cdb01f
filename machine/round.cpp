// machine/round.cpp: the game of one visit: the stake, the turns, the bets
// and how each spin's result is shown.
#include <array>
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "console/display.h"
#include "host/watch/watch.h"
#include "machine/machine.h"
#include "machine/round_view.h"

namespace {

// The turn limit every round starts from; PlayRound adds one for each winning spin, so a player
// who wins on turns 1, 2 and 3 plays to turn 23 instead of 20.
constexpr int kFirstTurnLimit = 20;

// Shown only to a new player, and it only tells of the stake: the bankroll itself is not set here.
// PressEnter holds the round until the caller answers.
void TellNewPlayerStake(Door& door) {
  PrintPiece(door, "The ", 15);
  PrintPiece(door, "House ", 12);
  PrintPiece(door, "will stake you ", 15);
  Print(door, "$500,000.", 10);
  PrintPiece(door, "Play Wisely!  ", 14);
  Print(door, "If you go broke you will", 15);
  PrintPiece(door, "have to wait till ", 15);
  PrintPiece(door, "NEXT Monday ", 12);
  Print(door, "to play again.", 15);
  PrintEmptyLine(door);
  PressEnter(door);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
}

// The watched facts are filled in before the wait, so the bankroll (cut to whole dollars) and the
// turn they show are those the player is deciding on while GetInput blocks for con.inputText.
void AskForBet(Door& door) {
  auto& watched = door.facts;
  watched.where = host::watch::Where::Playing;
  watched.bankroll = static_cast<std::int64_t>(door.game.currentScore);
  watched.turn = door.game.turnNumber;
  RoundViewOf(door).BetPrompt(door);
  GetInput(door);
}

// bellText is the BEL byte while the bell is on and empty when it is off. The view is told after
// the flip, so it shows the new setting.
void ToggleBell(Door& door) {
  auto& game = door.game;
  game.bellOn = !game.bellOn;
  game.bellText = game.bellOn ? "\a" : "";
  RoundViewOf(door).BellToggled(door);
}

// redrawNeeded is cleared first, so the next empty answer repeats the bet instead of redrawing
// again.
void Redraw(Door& door) {
  door.con.redrawNeeded = false;
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  RoundViewOf(door).Redraw(door);
}

// Digits and commas only; commas are dropped and no digits at all bet 0.
// At most 15 digits, so the amount is exact in a double.
bool ParseBet(std::string_view input, double& bet) {
  // Commas may stand anywhere, so "5,0" bets 50 and "," alone bets 0. Any other non-digit, such as
  // in "12a", refuses the whole answer and leaves bet untouched.
  const std::string digits = StripCommas(input);
  double amount = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    amount = amount * 10 + (c - '0');
  }
  bet = amount;
  return true;
}

enum class BetChoice { Spin, ShowStatus, EndRound };

// The prompt and its answers until a bet stands, the round ends, or a bell
// toggle or a redraw wants the status shown again.
BetChoice TakeBet(Door& door) {
  auto& con = door.con;
  auto& game = door.game;
  const RoundView& view = RoundViewOf(door);
  // Each pass prompts again; only an invalid or too-large bet loops here, and every other answer
  // returns.
  for (;;) {
    AskForBet(door);
    const std::string input = con.inputText;
    // Checked before AnswerTaken, so ending the round leaves the last message where it stands.
    if (input == "0") return BetChoice::EndRound;
    view.AnswerTaken(door);
    // An empty answer gives '\0', which matches neither B nor R.
    const char first = input.empty() ? '\0' : input[0];
    // Only a mode whose prompt takes B and R gets them.
    if (first == 'B' || first == 'b') {
      ToggleBell(door);
      return BetChoice::ShowStatus;
    }
    // An ENTER while a redraw is pending redraws instead of repeating the bet.
    if (first == 'R' || first == 'r' || (input.empty() && con.redrawNeeded)) {
      Redraw(door);
      return BetChoice::ShowStatus;
    }
    // Only a bet that stands becomes the one ENTER repeats: a refused one
    // repeated would be refused again and again.
    double bet = game.bet;
    // On turn 1 there is no earlier bet to repeat, so an empty answer ends the round.
    if (input.empty()) {
      if (game.turnNumber == 1) return BetChoice::EndRound;
      view.RepeatedBet(door);
    } else if (!ParseBet(input, bet)) {
      view.InvalidBet(door);
      continue;
    }
    // Repeated bets are checked as well, since the bankroll may have fallen since. A bet equal to
    // the whole bankroll stands: with 500,000 on hand, 500,000 spins and 500,001 is refused.
    if (bet > game.currentScore) {
      view.TooMuch(door);
      continue;
    }
    // The only place game.bet changes, which is what keeps a refused bet from being repeated.
    game.bet = bet;
    return BetChoice::Spin;
  }
}

SpinOutcome Spin(Door& door) {
  auto& game = door.game;
  const RoundView& view = RoundViewOf(door);
  view.SpinStarts(door);
  PrintEmptyLine(door);
  // resultText collects the names of reel 1 to reel 5 with nothing between them, e.g.
  // "CherryCherryLemonBellPlum", for EvaluateSpin to match; it is cleared on both sides so no old
  // names remain.
  game.resultText.clear();
  std::array<int, kReelCount> symbols{};
  for (int reel = 1; reel <= kReelCount; ++reel) {
    view.ReelStarts(door, reel);
    symbols[static_cast<std::size_t>(reel - 1)] = SpinReel(door);
    game.resultText += game.symbolNames.at(static_cast<std::size_t>(symbols[static_cast<std::size_t>(reel - 1)]));
  }
  view.ReelsStopped(door, symbols);
  const SpinOutcome outcome = EvaluateSpin(door, game.resultText);
  game.resultText.clear();
  return outcome;
}

// Runs after SettleSpin, so jackpotWonAmount and the visit totals are already up to date. A win is
// shown as multiplier times bet, the same product SettleSpin adds.
void ShowOutcome(Door& door, SpinOutcome outcome) {
  const auto& game = door.game;
  const RoundView& view = RoundViewOf(door);
  if (outcome.jackpotHit) {
    view.SuperJackpot(door, game.jackpotWonAmount);
  } else if (outcome.multiplier > 0) {
    view.Won(door, outcome.multiplier * game.bet);
  } else {
    view.Lost(door, game.bet);
  }
}

}  // namespace

void PlayRound(Door& door) {
  auto& game = door.game;
  auto& con = door.con;
  con.nonStop = 1;
  if (game.newPlayer) TellNewPlayerStake(door);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  // A caller who went broke earlier in the week waits for the weekly reset.
  if (game.currentScore <= 0) return;

  // Turn count, limit and visit totals restart for each visit; the bankroll carries over.
  game.turnNumber = 1;
  game.turnLimit = kFirstTurnLimit;
  game.visitWinnings = 0;
  game.visitLosses = 0;
  RoundViewOf(door).Begin(door);

  // End is reached only when the player goes broke or the turns run out; an EndRound answer
  // returns without it.
  while (game.currentScore > 0 && game.turnNumber <= game.turnLimit) {
    RoundViewOf(door).Status(door);
    switch (TakeBet(door)) {
      case BetChoice::EndRound:
        return;
      case BetChoice::ShowStatus:
        continue;
      case BetChoice::Spin:
        break;
    }
    const SpinOutcome outcome = Spin(door);
    const bool won = SettleSpin(door, outcome);
    ShowOutcome(door, outcome);
    if (won) ++game.turnLimit;
    ++game.turnNumber;
  }
  RoundViewOf(door).End(door);
}

// Width 18 keeps the bankroll field a fixed size, so a shorter amount overwrites a longer one on
// the ANSI screen.
std::string AmountText(double amount) { return InsertCommas(NumberText(amount)); }
std::string TurnText(int turn) { return PadLeft(NumberText(turn), 3); }
std::string BankrollText(double score) { return PadLeft(MoneyText(score), 18); }

void At(Door& door, int row, int column, std::string_view text, int color) {
  MoveTo(door, row, column);
  PrintPiece(door, text, color);
}

// outText is emptied and noLineEnd set to 0, so PrintLine sends just the raw prefix and then ends
// the line that the preceding PrintPiece began.
void LineEndAfter(Door& door, std::string prefix) {
  door.con.pendingPrefix = std::move(prefix);
  door.con.outText.clear();
  door.con.noLineEnd = 0;
  PrintLine(door);
}

void PlaceYourBet(Door& door, const char* keys) {
  auto& con = door.con;
  PrintPiece(door, "Place Your Bet ", 14);
  PrintPiece(door, "(0=Quit):", 15);
  con.outText = " $";
  con.outColor = 10;
  // Fifteen characters, commas included, so a bet never has more than the 15 digits ParseBet
  // expects.
  con.maxInputLength = 15;
  con.allowedKeys = keys;
}

void SuperJackpotLetters(Door& door) {
  struct Letter {
    const char* text;
    int color;
  };
  for (const Letter& l : {Letter{"S ", 15}, {"U ", 6}, {"P ", 10}, {"E ", 11}, {"R ", 14}, {" J ", 15},
                          {"A ", 2}, {"C ", 12}, {"K ", 9}, {"P ", 14}, {"O ", 10}, {"T ", 12}})
    PrintPiece(door, l.text, l.color);
}

void YouWinAmount(Door& door, double amount) {
  struct Letter {
    const char* text;
    int color;
  };
  for (const Letter& l : {Letter{" Y", 15}, {"o", 12}, {"u ", 10}, {"W", 9}, {"i", 14}, {"n", 13}, {" - ", 15}})
    PrintPiece(door, l.text, l.color);
  PrintPiece(door, MoneyText(amount), 10);
}

// ForMode picks one of the three views by display mode; each is a function-local static, so the
// reference stays valid for the whole program.
const RoundView& RoundViewOf(const Door& door) {
  return ForMode<RoundView>(door, AnsiRoundView(), TextRoundView(), ReaderRoundView());
}
