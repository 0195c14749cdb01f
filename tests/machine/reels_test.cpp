// Reels and payouts: the payout table row by row, settling a spin, and the
// draws of the reels (never the same symbol twice, uniform final symbols).
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "machine_bench.h"

using namespace machine_test;

namespace {

std::string Names(const Door& door, std::array<int, 5> reels) {
  std::string text;
  for (int s : reels) text += door.game.symbolNames[s];
  return text;
}

struct PayoutCase {
  std::array<int, 5> reels;
  bool jackpot;
  int multiplier;
};

}  // namespace

TEST(Payout, EveryRowAndTheOverlapsBetweenThem) {
  Door door;
  SetSymbolNames(door);
  const int C = kCherry, O = kOrange, L = kLemon, P = kPlum, B = kBar, E = kBell;
  const PayoutCase cases[] = {
      // one case per row, in table order
      {{B, B, B, B, B}, true, 0},
      {{C, C, C, C, C}, false, 100},
      {{L, L, L, L, L}, false, 50},
      {{C, C, C, C, L}, false, 40},
      {{L, C, C, C, C}, false, 40},
      {{E, E, E, E, E}, false, 25},
      {{L, L, L, L, E}, false, 20},
      {{O, L, L, L, L}, false, 20},
      {{O, O, O, O, O}, false, 20},
      {{P, P, P, P, P}, false, 18},
      {{O, O, O, O, L}, false, 15},
      {{P, P, P, P, L}, false, 12},
      {{C, C, C, L, O}, false, 10},
      {{O, L, C, C, C}, false, 10},
      {{O, O, O, L, P}, false, 10},
      {{L, L, L, O, P}, false, 5},
      {{O, P, L, L, L}, false, 5},
      {{C, C, O, P, E}, false, 5},
      {{O, P, E, C, C}, false, 5},
      {{L, L, O, P, E}, false, 2},
      {{O, P, E, L, L}, false, 2},
      {{C, O, P, E, O}, false, 2},
      {{O, P, E, L, C}, false, 2},
      // a spin is paid once, by the best row it shows
      {{C, O, L, E, C}, false, 2},
      {{C, C, L, L, L}, false, 5},
      {{C, C, C, L, L}, false, 10},
      {{C, L, L, L, L}, false, 20},
      {{L, L, C, C, C}, false, 10},
      {{L, L, L, L, C}, false, 20},
      // runs that pay nothing
      {{L, O, O, O, O}, false, 0},
      {{P, P, P, O, E}, false, 0},
      {{O, P, P, P, E}, false, 0},
      {{E, E, E, E, P}, false, 0},
      {{B, B, B, B, O}, false, 0},
      {{O, B, B, B, B}, false, 0},
      {{L, O, P, E, O}, false, 0},
      {{O, P, E, O, L}, false, 0},
      {{E, B, O, P, B}, false, 0},
  };
  for (const auto& c : cases) {
    const std::string text = Names(door, c.reels);
    const SpinOutcome outcome = EvaluateSpin(door, text);
    EXPECT_EQ(outcome.jackpotHit, c.jackpot) << text;
    EXPECT_EQ(outcome.multiplier, c.multiplier) << text;
  }
}

TEST(Payout, NothingMatchesWhileTheNamesAreUnset) {
  Door door;
  EXPECT_EQ(EvaluateSpin(door, "").multiplier, 0);
  EXPECT_FALSE(EvaluateSpin(door, "").jackpotHit);
}

TEST(Settle, SuperJackpotPaysTheJackpotPlusTheBetAndRestartsIt) {
  struct Case {
    double jackpot, bet;
  };
  for (const Case c : {Case{100000000, 1000}, Case{123450000, 0}}) {
    Door door;
    door.header.superJackpot = c.jackpot;
    door.game.currentScore = 500000;
    door.game.bet = c.bet;
    EXPECT_TRUE(SettleSpin(door, {true, 0}));
    EXPECT_EQ(door.game.currentScore, 500000 + c.jackpot + c.bet);
    EXPECT_EQ(door.game.visitWinnings, c.jackpot + c.bet);
    EXPECT_EQ(door.game.jackpotWonAmount, c.jackpot + c.bet);
    EXPECT_EQ(door.game.visitLosses, 0);
    EXPECT_TRUE(door.game.jackpotWon);
    EXPECT_EQ(door.header.superJackpot, 100000000);
  }
}

TEST(Settle, WinsAddTheMultipleAndLossesTakeTheBet) {
  Door door;
  door.header.superJackpot = 100000000;
  door.game.currentScore = 500000;
  door.game.bet = 1000;
  EXPECT_TRUE(SettleSpin(door, {false, 40}));
  EXPECT_EQ(door.game.currentScore, 540000);
  EXPECT_EQ(door.game.visitWinnings, 40000);
  EXPECT_FALSE(SettleSpin(door, {false, 0}));
  EXPECT_EQ(door.game.currentScore, 539000);
  EXPECT_EQ(door.game.visitLosses, 1000);

  door.game.bet = 0;  // a bet of 0 that loses changes nothing
  EXPECT_FALSE(SettleSpin(door, {false, 0}));
  EXPECT_EQ(door.game.currentScore, 539000);
  EXPECT_EQ(door.game.visitLosses, 1000);
  EXPECT_FALSE(door.game.jackpotWon);
  EXPECT_EQ(door.header.superJackpot, 100000000);
}

TEST(Draw, NeverRepeatsThePreviousSymbol) {
  Bench b;
  for (int previous = -1; previous <= kSymbolCount; ++previous) {
    for (int i = 0; i < 500; ++i) {
      const int s = DrawSymbol(b.door, previous);
      ASSERT_GE(s, 1);
      ASSERT_LE(s, kSymbolCount);
      ASSERT_NE(s, previous);
    }
  }
}

TEST(Draw, StartSeedFollowsTheClock) {
  auto first_draws = [](const std::string& when) {
    testing_support::ResetHost(when);
    Door door;
    SeedGenerator(door);
    std::vector<std::uint64_t> draws;
    for (int i = 0; i < 4; ++i) draws.push_back(door.game.generator());
    return draws;
  };
  EXPECT_EQ(first_draws("1995-03-20 14:05:09"), first_draws("1995-03-20 14:05:09"));
  EXPECT_NE(first_draws("1995-03-20 14:05:09"), first_draws("1995-03-20 14:05:10"));
}

// A remote spin draws all its frames within one clock tick: re-seeding from
// the same reading must not start the same sequence again.
TEST(Draw, ReelsSpunWithinOneTickDifferAndEndUniformly) {
  Bench b(Mode::Text);
  b.door.visit.localScreenOn = 0;
  const std::uint32_t tick = host::Ticks();
  constexpr int kReels = 12000;
  std::array<int, kSymbolCount + 1> finals{};
  std::vector<std::string> reels;
  for (int i = 0; i < kReels; ++i) {
    b.port.sent.clear();
    ++finals.at(static_cast<std::size_t>(SpinReel(b.door)));
    if (i < 50) reels.push_back(b.port.sent);
  }
  EXPECT_EQ(host::Ticks(), tick);

  // No two consecutive frames alike: each frame is the 7-character padded
  // name, the later ones behind seven backspaces.
  for (const std::string& reel : reels) {
    ASSERT_EQ(reel.size(), 7u + 9u * 14u);
    std::string previous;
    for (int frame = 0; frame < kFramesPerReel; ++frame) {
      const std::string name = reel.substr(frame == 0 ? 0 : 7 + (frame - 1) * 14 + 7, 7);
      EXPECT_NE(name, previous);
      previous = name;
    }
  }
  std::map<std::string, int> distinct;
  for (const auto& r : reels) ++distinct[r];
  EXPECT_EQ(distinct.size(), reels.size());

  // Chi-square with 5 degrees of freedom; 20.52 is the 0.1% point.
  const double expected = kReels / 6.0;
  double chi2 = 0;
  for (int s = 1; s <= kSymbolCount; ++s) chi2 += (finals[s] - expected) * (finals[s] - expected) / expected;
  EXPECT_LT(chi2, 20.52);
}
