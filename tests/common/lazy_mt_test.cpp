// The reels' generator draws exactly what std::mt19937_64 draws, however
// its seeds and draws interleave.
#include <gtest/gtest.h>

#include <random>

#include "common/lazy_mt.h"

TEST(LazyMt64, DrawsWhatTheStandardEngineDraws) {
  std::mt19937_64 pattern(7);  // how many draws between two seeds
  for (int trial = 0; trial < 40; ++trial) {
    const std::uint64_t first = pattern();
    std::mt19937_64 standard(first);
    LazyMt64 lazy(first);
    // From a few draws a seed, as the reels make, to several rounds of 312.
    const int per_seed = trial < 20 ? static_cast<int>(pattern() % 5) : static_cast<int>(pattern() % 1000);
    for (int reseed = 0; reseed < 6; ++reseed) {
      for (int i = 0; i <= per_seed; ++i) ASSERT_EQ(lazy(), standard()) << "trial " << trial << ", draw " << i;
      const std::uint64_t next = lazy() ^ pattern();
      standard.discard(1);
      lazy.seed(next);
      standard.seed(next);
    }
  }
  EXPECT_EQ(LazyMt64()(), std::mt19937_64()());  // the same default seed
}
