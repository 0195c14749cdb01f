// Symbolic links and mode bits around the files a save replaces whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scores_support.h"

using namespace scores_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A link another user put beside the score file is not written through.
TEST(SaveScores, ALinkBesideTheScoreFileIsNotWrittenThrough) {
  Visit v;
  WriteFile(kScoreFileName, Header());
  WriteFile("JACKPOTR.CFG", "configuration");
  std::filesystem::create_symlink("JACKPOTR.CFG", "JACKPOTR.SCO.new");
  v.Load();
  v.door.game.currentScore = 600000;
  v.door.game.turnNumber = 20;
  SaveScores(v.door);
  ASSERT_EQ(v.Contents().players.size(), 1u);
  EXPECT_EQ(v.Contents().players.at(0).name, "John Smith");
  EXPECT_EQ(ReadFile("JACKPOTR.CFG"), "configuration");
  EXPECT_EQ(testing_support::FileNames("."), (std::vector<std::string>{"JACKPOTR.CFG", "JACKPOTR.LCK", "JACKPOTR.SCO", "JACKPOTR.SCO.new"}));
}

TEST(WriteBulletins, ReplacingKeepsALinkedFileLinkedAndItsPermissions) {
  Visit v;
  std::filesystem::create_directories("bbs");
  WriteFile("bbs/real.ans", "old");
  chmod("bbs/real.ans", 0640);
  std::filesystem::create_symlink("bbs/real.ans", "linked.ans");
  v.door.visit.ansiBulletinPath = "linked.ans";
  WriteFile(kScoreFileName, Header());
  v.Load();
  v.door.game.currentScore = 500000;
  SaveScores(v.door);
  EXPECT_TRUE(std::filesystem::is_symlink("linked.ans"));
  EXPECT_EQ(ReadFile("bbs/real.ans"), AnsiBulletinText(v.door.header, v.door.table));
  struct stat st {};
  ASSERT_EQ(stat("bbs/real.ans", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}
