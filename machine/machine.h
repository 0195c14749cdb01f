// machine/machine.h: the slot machine: reels and payouts, the round of one
// visit with its bets and turns, and the animated game screen.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "console/door.h"

// ---- Reels, spin and payout rules ----

// Symbol numbers as the reels draw them.
enum Symbol : int { kCherry = 1, kOrange, kLemon, kPlum, kBar, kBell };
constexpr int kSymbolCount = 6;
constexpr int kReelCount = 5;
constexpr int kFramesPerReel = 10;
constexpr double kSuperJackpotRestart = 100000000;

// "Cherry", "Orange", ... into door.game.symbolNames[1..6].
void SetSymbolNames(Door& door);
// The colour number a symbol is shown in (7 for a number out of range).
int SymbolColor(int symbol);

// Seeds door.game.generator from the clock (once, at start-up).
void SeedGenerator(Door& door);
// A symbol 1..6 that differs from previous (-1: no previous frame). Folds
// the tick clock into the generator first without restarting its sequence.
int DrawSymbol(Door& door, int previous);
// Shows the ten frames of one reel as the display mode draws them (ShowFrame
// in the ANSI and text-only modes) and returns the last symbol.
int SpinReel(Door& door);

struct PayoutRow {
  enum class Reels { Left, Right, All };
  int symbol;
  int count;      // how many like symbols
  Reels reels;    // counted from reel 1, from reel 5, or all five
  int pays;       // N to 1; 0 on the super jackpot row
  bool superJackpot;
};

// Rows in the order they are tried; the first match decides a spin.
inline constexpr std::array<PayoutRow, 23> PayoutTable{{
    {kBar, 5, PayoutRow::Reels::All, 0, true},
    {kCherry, 5, PayoutRow::Reels::All, 100, false},
    {kLemon, 5, PayoutRow::Reels::All, 50, false},
    {kCherry, 4, PayoutRow::Reels::Left, 40, false},
    {kCherry, 4, PayoutRow::Reels::Right, 40, false},
    {kBell, 5, PayoutRow::Reels::All, 25, false},
    {kLemon, 4, PayoutRow::Reels::Left, 20, false},
    {kLemon, 4, PayoutRow::Reels::Right, 20, false},
    {kOrange, 5, PayoutRow::Reels::All, 20, false},
    {kPlum, 5, PayoutRow::Reels::All, 18, false},
    {kOrange, 4, PayoutRow::Reels::Left, 15, false},
    {kPlum, 4, PayoutRow::Reels::Left, 12, false},
    {kCherry, 3, PayoutRow::Reels::Left, 10, false},
    {kCherry, 3, PayoutRow::Reels::Right, 10, false},
    {kOrange, 3, PayoutRow::Reels::Left, 10, false},
    {kLemon, 3, PayoutRow::Reels::Left, 5, false},
    {kLemon, 3, PayoutRow::Reels::Right, 5, false},
    {kCherry, 2, PayoutRow::Reels::Left, 5, false},
    {kCherry, 2, PayoutRow::Reels::Right, 5, false},
    {kLemon, 2, PayoutRow::Reels::Left, 2, false},
    {kLemon, 2, PayoutRow::Reels::Right, 2, false},
    {kCherry, 1, PayoutRow::Reels::Left, 2, false},
    {kCherry, 1, PayoutRow::Reels::Right, 2, false},
}};

struct SpinOutcome {
  bool jackpotHit = false;
  int multiplier = 0;  // 0: the spin lost
};

// Matches resultText (the five names joined, reel 1 first) against the table.
SpinOutcome EvaluateSpin(const Door& door, std::string_view resultText);
// Applies the outcome to the bankroll, the visit's totals and the super
// jackpot; true when the spin won.
bool SettleSpin(Door& door, SpinOutcome outcome);

// ---- The round of one visit ----
void PlayRound(Door& door);

// ---- Game screen and animations (ANSI modes, ShowFrame in text-only too) ----
void DrawGameScreen(Door& door);
void PullLever(Door& door);
void ShowFrame(Door& door, int frame, int symbol);
void WinFlash(Door& door);
void FlashTick(Door& door);
