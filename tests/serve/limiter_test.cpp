// The failures counted against an address: a hold-off that ends by itself.
#include <gtest/gtest.h>

#include "serve/server.h"

namespace {

TEST(FailureLimiter, HoldsAnAddressOffFromItsTenthFailureUntilTheOldestIsAMinuteOld) {
  serve::FailureLimiter limiter;
  for (int second = 0; second < serve::kMostFailures - 1; ++second) {
    EXPECT_FALSE(limiter.Failed("192.0.2.1", second));
    EXPECT_FALSE(limiter.HeldOff("192.0.2.1", second));
  }
  EXPECT_TRUE(limiter.Failed("192.0.2.1", 30));  // the one that holds it off, said once
  EXPECT_TRUE(limiter.HeldOff("192.0.2.1", 30));
  EXPECT_FALSE(limiter.HeldOff("192.0.2.2", 30));  // another address is not
  EXPECT_TRUE(limiter.HeldOff("192.0.2.1", serve::kFailureWindowSeconds - 1));
  EXPECT_FALSE(limiter.HeldOff("192.0.2.1", serve::kFailureWindowSeconds));  // the first has aged out
  // Failures spread wider than the window never hold it off.
  for (int i = 0; i < 3 * serve::kMostFailures; ++i)
    EXPECT_FALSE(limiter.Failed("198.51.100.7", 1000 + i * serve::kFailureWindowSeconds / 5));
}

}  // namespace
