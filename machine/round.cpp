// machine/round.cpp: the game of one visit: the stake, the turns, the bets
// and how each spin's result is shown.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "host/watch/watch.h"
#include "machine/machine.h"

namespace {

constexpr int kFirstTurnLimit = 20;
constexpr int kBetLength = 15;
constexpr const char* kBetKeysAnsi = "RrBb0123456789,";
constexpr const char* kBetKeysText = "0123456789,";
const std::string kBlankBetField(15, ' ');
const std::string kBlankMessageLine(48, ' ');

std::string AmountText(double amount) { return InsertCommas(NumberText(amount)); }
std::string TurnText(int turn) { return PadLeft(NumberText(turn), 3); }
std::string BankrollText(double score) { return PadLeft(MoneyText(score), 18); }

void At(Door& door, int row, int column, std::string_view text, int color) {
  MoveTo(door, row, column);
  PrintPiece(door, text, color);
}

// Raw bytes to the caller ahead of a line end, whatever the bell setting.
void LineEndAfter(Door& door, std::string prefix) {
  door.con.pendingPrefix = std::move(prefix);
  door.con.outText.clear();
  door.con.noLineEnd = 0;
  PrintLine(door);
}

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

void ShowStatus(Door& door) {
  const auto& game = door.game;
  if (door.con.ansiMode) {
    At(door, 20, 61, BankrollText(game.currentScore), 10);
    At(door, 4, 40, TurnText(game.turnNumber), 7);
    At(door, 4, 46, TurnText(game.turnLimit), 7);
    At(door, 16, 49, kBlankBetField, 10);
    return;
  }
  PrintPiece(door, "Cash on Hand", 10);
  PrintPiece(door, "-", 15);
  Print(door, BankrollText(game.currentScore), 10);
  PrintPiece(door, "Turn -", 7);
  PrintPiece(door, TurnText(game.turnNumber), 7);
  PrintPiece(door, " of", 7);
  Print(door, TurnText(game.turnLimit), 7);
}

void AskForBet(Door& door) {
  auto& con = door.con;
  auto& watched = door.facts;
  watched.where = host::watch::Where::Playing;
  watched.bankroll = static_cast<std::int64_t>(door.game.currentScore);
  watched.turn = door.game.turnNumber;
  if (con.ansiMode) MoveTo(door, 16, 23);
  PrintPiece(door, "Place Your Bet ", 14);
  PrintPiece(door, "(0=Quit):", 15);
  con.outText = " $";
  con.outColor = 10;
  con.maxInputLength = kBetLength;
  con.allowedKeys = con.ansiMode ? kBetKeysAnsi : kBetKeysText;
  GetInput(door);
}

void ToggleBell(Door& door) {
  auto& game = door.game;
  game.bellOn = !game.bellOn;
  game.bellText = game.bellOn ? "\a" : "";
  At(door, 17, 16,
     game.bellOn ? "                 Bell is now On                 "
                 : "                 Bell is now Off                ",
     11);
}

void Redraw(Door& door) {
  door.con.redrawNeeded = false;
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  if (!door.con.ansiMode) return;
  DrawGameScreen(door);
  At(door, 20, 17, MoneyText(door.game.visitWinnings), 10);
  At(door, 21, 17, MoneyText(door.game.visitLosses), 12);
}

void ShowRepeatedBet(Door& door) {
  if (door.con.ansiMode) {
    At(door, 16, 49, AmountText(door.game.bet), 10);
    return;
  }
  PrintEmptyLine(door);
  Print(door, "Repeat Last Bet of - $" + AmountText(door.game.bet), 10);
}

// Digits and commas only; commas are dropped and no digits at all bet 0.
// At most 15 digits, so the amount is exact in a double.
bool ParseBet(std::string_view input, double& bet) {
  const std::string digits = StripCommas(input);
  double amount = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    amount = amount * 10 + (c - '0');
  }
  bet = amount;
  return true;
}

// Puts the cursor back into the emptied bet field of the ANSI screen.
void ClearBetField(Door& door) {
  At(door, 16, 49, kBlankBetField, 10);
  MoveTo(door, 16, 49);
}

void RejectInvalidBet(Door& door) {
  if (door.con.ansiMode) MoveTo(door, 17, 22);
  PrintPiece(door, "      Invalid Bet, ", 12);
  Print(door, "Bet again!", 14);
  if (door.con.ansiMode) ClearBetField(door);
}

void RejectTooMuch(Door& door) {
  if (door.con.ansiMode) {
    MoveTo(door, 17, 22);
    PrintPiece(door, "You bet more ", 12);
    PrintPiece(door, "MONEY ", 10);
    Print(door, "than you have!!", 12);
    ClearBetField(door);
    return;
  }
  PrintEmptyLine(door);
  PrintPiece(door, "You bet more ", 12);
  PrintPiece(door, "money ", 10);
  Print(door, "than you have!!", 12);
  PrintEmptyLine(door);
}

enum class BetChoice { Spin, ShowStatus, EndRound };

// The prompt and its answers until a bet stands, the round ends, or a bell
// toggle or a redraw wants the status shown again.
BetChoice TakeBet(Door& door) {
  auto& con = door.con;
  auto& game = door.game;
  for (;;) {
    AskForBet(door);
    const std::string input = con.inputText;
    if (input == "0") return BetChoice::EndRound;
    if (con.ansiMode) At(door, 17, 16, kBlankMessageLine, 10);
    const char first = input.empty() ? '\0' : input[0];
    if (con.ansiMode && (first == 'B' || first == 'b')) {
      ToggleBell(door);
      return BetChoice::ShowStatus;
    }
    if (first == 'R' || first == 'r' || (input.empty() && con.redrawNeeded)) {
      Redraw(door);
      return BetChoice::ShowStatus;
    }
    // Only a bet that stands becomes the one ENTER repeats: a refused one
    // repeated would be refused again and again.
    double bet = game.bet;
    if (input.empty()) {
      if (game.turnNumber == 1) return BetChoice::EndRound;
      ShowRepeatedBet(door);
    } else if (!ParseBet(input, bet)) {
      RejectInvalidBet(door);
      continue;
    }
    if (bet > game.currentScore) {
      RejectTooMuch(door);
      continue;
    }
    game.bet = bet;
    return BetChoice::Spin;
  }
}

SpinOutcome Spin(Door& door) {
  auto& game = door.game;
  if (door.con.ansiMode) PullLever(door);
  PrintEmptyLine(door);
  game.resultText.clear();
  for (int reel = 1; reel <= kReelCount; ++reel) {
    if (door.con.ansiMode) MoveTo(door, 12, 19 + 9 * (reel - 1));
    game.resultText += game.symbolNames.at(static_cast<std::size_t>(SpinReel(door)));
  }
  if (!door.con.ansiMode)
    for (int i = 0; i < 3; ++i) PrintEmptyLine(door);
  const SpinOutcome outcome = EvaluateSpin(door, game.resultText);
  game.resultText.clear();
  return outcome;
}

void AnnounceSuperJackpot(Door& door, double amount) {
  const bool ansi = door.con.ansiMode;
  if (ansi) MoveTo(door, 17, 16);
  struct Letter {
    const char* text;
    int color;
  };
  for (const Letter& l : {Letter{"S ", 15}, {"U ", 6}, {"P ", 10}, {"E ", 11}, {"R ", 14}, {" J ", 15},
                          {"A ", 2}, {"C ", 12}, {"K ", 9}, {"P ", 14}, {"O ", 10}, {"T ", 12}})
    PrintPiece(door, l.text, l.color);
  if (!ansi) {
    PrintEmptyLine(door);
    PrintEmptyLine(door);
  }
  for (const Letter& l : {Letter{" Y", 15}, {"o", 12}, {"u ", 10}, {"W", 9}, {"i", 14}, {"n", 13}, {" - ", 15}})
    PrintPiece(door, l.text, l.color);
  PrintPiece(door, MoneyText(amount), 10);
  if (ansi) {
    for (int i = 0; i < 3; ++i) WinFlash(door);
    At(door, 20, 17, MoneyText(door.game.visitWinnings), 10);  // the new total at once
    return;
  }
  LineEndAfter(door, std::string(10, '\a'));
  PrintEmptyLine(door);
}

void ShowOutcome(Door& door, SpinOutcome outcome) {
  const auto& game = door.game;
  const bool ansi = door.con.ansiMode;
  if (outcome.jackpotHit) {
    AnnounceSuperJackpot(door, game.jackpotWonAmount);
  } else if (outcome.multiplier > 0) {
    const std::string won = "You Won - $" + AmountText(outcome.multiplier * game.bet);
    if (ansi) {
      WinFlash(door);
      At(door, 17, 31, won, 10);
      At(door, 20, 17, MoneyText(game.visitWinnings), 10);
    } else {
      PrintPiece(door, won, 10);
      LineEndAfter(door, "\a");
    }
  } else {
    const std::string lost = "You Lost - $" + AmountText(game.bet);
    if (ansi) {
      At(door, 17, 31, lost, 12);
      At(door, 21, 17, MoneyText(game.visitLosses), 12);
    } else {
      Print(door, lost, 12);
    }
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

  game.turnNumber = 1;
  game.turnLimit = kFirstTurnLimit;
  game.visitWinnings = 0;
  game.visitLosses = 0;
  if (con.ansiMode) {
    DrawGameScreen(door);
    con.redrawNeeded = false;
  }

  while (game.currentScore > 0 && game.turnNumber <= game.turnLimit) {
    ShowStatus(door);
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
  if (con.ansiMode) At(door, 20, 61, BankrollText(game.currentScore), 10);
}
