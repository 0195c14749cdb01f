// machine/reels.cpp: the six symbols, the drawing of reel frames, the payout
// table and how a spin's outcome moves the money.
#include <algorithm>
#include <random>
#include <string>

#include "host/clock.h"
#include "machine/machine.h"
#include "machine/round_view.h"

namespace {

constexpr std::array<const char*, kSymbolCount + 1> kSymbolNames{
    "", "Cherry", "Orange", "Lemon", "Plum", "=Bar", "Bell"};
constexpr std::array<int, kSymbolCount + 1> kSymbolColors{7, 12, 6, 14, 5, 7, 11};

// SplitMix64's finaliser: neighbouring tick readings give unrelated bits.
std::uint64_t Scramble(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Re-seeding from the clock alone would restart the sequence whenever two
// frames fall in the same tick (a remote spin draws all fifty in one), so the
// new seed also carries a draw of the running generator.
void FoldInTicks(LazyMt64& generator, std::uint32_t ticks) {
  generator.seed(generator() ^ Scramble(ticks));
}

// 0 <= r < 1 from the top 53 bits of one draw.
double UniformUnit(LazyMt64& generator) {
  return static_cast<double>(generator() >> 11) * 0x1.0p-53;
}

bool RowMatches(const PayoutRow& row, std::string_view result, const std::string& name) {
  if (name.empty()) return false;  // names not set: nothing can match
  std::string run;
  for (int i = 0; i < row.count; ++i) run += name;
  if (result.size() < run.size()) return false;
  switch (row.reels) {
    case PayoutRow::Reels::All:
      return result == run;
    case PayoutRow::Reels::Left:
      return result.substr(0, run.size()) == run;
    case PayoutRow::Reels::Right:
      return result.substr(result.size() - run.size()) == run;
  }
  return false;
}

}  // namespace

void SetSymbolNames(Door& door) {
  for (int s = 1; s <= kSymbolCount; ++s) door.game.symbolNames[s] = kSymbolNames[s];
}

int SymbolColor(int symbol) {
  return symbol >= 1 && symbol <= kSymbolCount ? kSymbolColors[symbol] : 7;
}

void SeedGenerator(Door& door) {
  const auto ms = static_cast<std::uint64_t>(host::NowMs());
  door.game.generator.seed(Scramble(ms) ^ host::Ticks());
}

int DrawSymbol(Door& door, int previous) {
  auto& generator = door.game.generator;
  FoldInTicks(generator, host::Ticks());
  int symbol;
  do {
    symbol = std::clamp(static_cast<int>(UniformUnit(generator) * kSymbolCount) + 1, 1, kSymbolCount);
  } while (symbol == previous);
  return symbol;
}

int SpinReel(Door& door) {
  int previous = -1;
  for (int frame = 1; frame <= kFramesPerReel; ++frame) {
    const int symbol = DrawSymbol(door, previous);
    RoundViewOf(door).Frame(door, frame, symbol);
    previous = symbol;
  }
  return previous;
}

SpinOutcome EvaluateSpin(const Door& door, std::string_view resultText) {
  for (const PayoutRow& row : PayoutTable) {
    const std::string& name = door.game.symbolNames.at(static_cast<std::size_t>(row.symbol));
    if (RowMatches(row, resultText, name)) return {row.superJackpot, row.pays};
  }
  return {};
}

bool SettleSpin(Door& door, SpinOutcome outcome) {
  auto& game = door.game;
  if (outcome.jackpotHit) {
    const double amount = door.header.superJackpot + game.bet;
    game.currentScore += amount;
    game.visitWinnings += amount;
    game.jackpotWonAmount = amount;
    door.header.superJackpot = kSuperJackpotRestart;
    game.jackpotWon = true;
    return true;
  }
  if (outcome.multiplier > 0) {
    const double won = outcome.multiplier * game.bet;
    game.currentScore += won;
    game.visitWinnings += won;
    return true;
  }
  game.currentScore -= game.bet;
  game.visitLosses += game.bet;
  return false;
}
