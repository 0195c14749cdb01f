// Symbolic links and mode bits around the files a save replaces whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// Another user who may write the bulletin folder links a bulletin to the
// door's configuration or score file: nothing is written through the link,
// one log line names it and its owner, the bulletins end there as with a bad
// path, and the visit is saved.
TEST(WriteBulletins, ABulletinLinkOfAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to a second user (nobody)";
  struct Case {
    const char* linked;  // "JP.ANS" or "JP.TXT"
    const char* target;
  };
  for (const Case& c : {Case{"JP.ANS", "JACKPOTR.CFG"}, Case{"JP.TXT", "JACKPOTR.SCO"}}) {
    SCOPED_TRACE(c.linked);
    Visit v;
    WriteFile("JACKPOTR.CFG", "configuration");
    WriteFile(kScoreFileName, Header());
    std::filesystem::create_directory("bbs");
    ASSERT_EQ(chmod("bbs", 01777), 0);
    const std::string link = std::string("bbs/") + c.linked;
    std::filesystem::create_symlink(std::string("../") + c.target, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    v.door.visit.ansiBulletinPath = "bbs/JP.ANS";
    v.door.visit.asciiBulletinPath = "bbs/JP.TXT";
    v.Load();
    v.door.game.currentScore = 600000;
    v.door.game.turnNumber = 20;
    EXPECT_FALSE(testing_support::EndsVisit([&] { SaveScores(v.door); }));
    EXPECT_EQ(ReadFile("JACKPOTR.CFG"), "configuration");
    ASSERT_EQ(v.Contents().players.size(), 1u);
    EXPECT_EQ(v.Contents().players.at(0).score, 600000);
    EXPECT_EQ(v.ErrorLog(), "Error: '" + link + "' is a symbolic link owned by user nobody (uid 65534), not by this "
                            "program's user or root: not followed, nothing written on 03-20-1995 at 14:05:09\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    const bool ansi_linked = std::string(c.linked) == "JP.ANS";
    const std::vector<std::string> expected =
        ansi_linked ? std::vector<std::string>{"JP.ANS"} : std::vector<std::string>{"JP.ANS", "JP.TXT"};
    EXPECT_EQ(testing_support::FileNames("bbs"), expected);
  }
}
