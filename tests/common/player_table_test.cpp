// The player table makes its records as positions are first used: every
// position up to its capacity still reads as an empty record, and records
// handed out stay where they are while later positions are made.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "common/records.h"

TEST(PlayerTable, UnusedPositionsReadEmptyAndWritingOneKeepsTheOthersWhereTheyAre) {
  PlayerTable table;
  const PlayerTable& seen = table;
  EXPECT_EQ(seen.at(kTableCapacity).name, "");
  EXPECT_EQ(seen.at(kTableCapacity).score, 0);

  PlayerRecord& first = table.at(1);
  first.name = "ANNE";
  first.score = 10;
  // Making the last position (and all between) must not move the first:
  // a sort swaps two records through the references at() hands out.
  PlayerRecord& last = table.at(kTableCapacity);
  last.name = "ZED";
  std::swap(table.at(1), table.at(kTableCapacity));
  EXPECT_EQ(first.name, "ZED");
  EXPECT_EQ(seen.at(kTableCapacity).name, "ANNE");
  EXPECT_EQ(seen.at(kTableCapacity).score, 10);
  EXPECT_EQ(seen.at(2).name, "");

  const PlayerTable copy = table;
  EXPECT_EQ(copy.at(1).name, "ZED");
  EXPECT_EQ(copy.at(kTableCapacity).name, "ANNE");
}

TEST(PlayerTable, PositionsOutsideItsRoomAreRefused) {
  PlayerTable table;
  const PlayerTable& seen = table;
  for (int position : {-1, kTableCapacity + 1}) {
    EXPECT_THROW(table.at(position), std::out_of_range) << position;
    EXPECT_THROW(seen.at(position), std::out_of_range) << position;
  }
}
