// Who besides the owner may use a file: the league's keys and the scoreboard.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/access.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

TEST(Access, AnyRightOfOthersOpensTheFile) {
  testing_support::ScratchDirectory scratch;
  testing_support::WriteFile("KEYS", "secret");
  struct Case {
    fs::perms mode;
    bool open;
  };
  for (const Case& c : {Case{fs::perms(0600), false}, {fs::perms(0660), false}, {fs::perms(0770), false},
                        {fs::perms(0604), true}, {fs::perms(0602), true}, {fs::perms(0601), true},
                        {fs::perms(0644), true}}) {
    fs::permissions("KEYS", c.mode);
    EXPECT_EQ(host::OpenToOthers("KEYS"), c.open) << std::oct << static_cast<int>(c.mode);
  }
  EXPECT_FALSE(host::OpenToOthers("MISSING"));
  // A link is judged by the file it leads to.
  fs::permissions("KEYS", fs::perms(0604));
  fs::create_symlink("KEYS", "LINK");
  EXPECT_TRUE(host::OpenToOthers("LINK"));
}

TEST(Access, ReadableByAllWhateverTheModeBefore) {
  testing_support::ScratchDirectory scratch;
  testing_support::WriteFile("PAGE", "<html>");
  for (fs::perms before : {fs::perms(0600), fs::perms(0777), fs::perms(0)}) {
    fs::permissions("PAGE", before);
    EXPECT_EQ(host::MakeReadableByAll("PAGE"), "");
    EXPECT_EQ(fs::status("PAGE").permissions(), fs::perms(0644)) << std::oct << static_cast<int>(before);
  }
  EXPECT_NE(host::MakeReadableByAll("MISSING"), "");
}

TEST(Access, AnOpenFileIsMadeReadableItselfNotWhatItsNameNowLeadsTo) {
  testing_support::ScratchDirectory scratch;
  testing_support::WriteFile("PAGE", "<html>");
  testing_support::WriteFile("SECRET", "keys");
  fs::permissions("PAGE", fs::perms(0600));
  fs::permissions("SECRET", fs::perms(0600));
  const host::File page = host::File::Open("PAGE", host::Access::Read, host::Sharing::Compatibility);
  fs::rename("PAGE", "MOVED");  // another user swaps a link in at the name
  fs::create_symlink("SECRET", "PAGE");
  EXPECT_EQ(host::MakeReadableByAll(page), "");
  EXPECT_EQ(fs::status("MOVED").permissions(), fs::perms(0644));
  EXPECT_EQ(fs::status("SECRET").permissions(), fs::perms(0600));
}
