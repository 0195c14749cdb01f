// machine/round_view.h: what the round says, drawn by each display mode:
// the game screen of the ANSI modes (machine/screen.cpp), the lines of text
// only (machine/round_text.cpp), the plain lines of reader mode
// (machine/round_reader.cpp). Internal to the machine.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "console/door.h"
#include "machine/machine.h"

class RoundView {
 public:
  virtual ~RoundView() = default;
  // The round starts: the turns are set, nothing is shown yet.
  virtual void Begin(Door&) const {}
  // Turn, turn limit and bankroll before each bet.
  virtual void Status(Door& door) const = 0;
  // The bet prompt up to the wait: its text, the keys it takes, its length.
  virtual void BetPrompt(Door& door) const = 0;
  // An answer came that is not 0: a message of the last answer goes.
  virtual void AnswerTaken(Door&) const {}
  virtual void BellToggled(Door&) const {}
  // After the two empty lines of a redraw (R, or ENTER after a chat).
  virtual void Redraw(Door&) const {}
  virtual void RepeatedBet(Door& door) const = 0;
  virtual void InvalidBet(Door& door) const = 0;
  virtual void TooMuch(Door& door) const = 0;
  // A spin: the lever, each reel's start and frames, and the five symbols.
  virtual void SpinStarts(Door&) const {}
  virtual void ReelStarts(Door&, int /*reel*/) const {}
  virtual void Frame(Door& door, int frame, int symbol) const { ShowFrame(door, frame, symbol); }
  virtual void ReelsStopped(Door& door, const std::array<int, kReelCount>& symbols) const = 0;
  virtual void SuperJackpot(Door& door, double amount) const = 0;
  virtual void Won(Door& door, double amount) const = 0;
  virtual void Lost(Door& door, double amount) const = 0;
  virtual void End(Door&) const {}
};

const RoundView& RoundViewOf(const Door& door);
const RoundView& AnsiRoundView();
const RoundView& TextRoundView();
const RoundView& ReaderRoundView();

// Shared by the views.
std::string AmountText(double amount);
std::string TurnText(int turn);
std::string BankrollText(double score);
void At(Door& door, int row, int column, std::string_view text, int color);
// Raw bytes to the caller ahead of a line end, whatever the bell setting.
void LineEndAfter(Door& door, std::string prefix);
// "Place Your Bet (0=Quit): $" in its colours, for a prompt of keys.
void PlaceYourBet(Door& door, const char* keys);
// The letters of "SUPER JACKPOT" in their colours, no line end.
void SuperJackpotLetters(Door& door);
// " You Win - " in its colours and the amount, no line end.
void YouWinAmount(Door& door, double amount);
