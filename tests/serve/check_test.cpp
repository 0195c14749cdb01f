// jpserve --check and --secret on a settings file in a scratch folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>

#include "serve/boards.h"
#include "serve/check.h"
#include "support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScratchDirectory;
using testing_support::WriteFile;

// Returns only the permission bits; if stat fails, info stays zeroed and the result is 0.
int Mode(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(ServeCheck, TheSecretCommandMakesAFileOnlyItsOwnerReadsAndCheckSaysWhatIsServed) {
  ScratchDirectory dir;
  const std::string path = dir.path() + "/JPSERVE.CFG";
  std::istringstream secret("s3cret\n");
  std::ostringstream err;
  // SetSecret reads the secret from the stream, writes its messages to err and returns 0 on
  // success; here it also creates the file.
  ASSERT_EQ(serve::SetSecret(path, "NBBS", secret, err), 0) << err.str();
  EXPECT_EQ(Mode(path), 0600);
  EXPECT_EQ(ReadFile(path).find("s3cret"), std::string::npos);
  // Appended lines fall under the last board line, so name and visits go to NBBS, and DOCK opens
  // with no secret.
  WriteFile(path, ReadFile(path) + "name = Night Owl BBS\nvisits = 2\nboard = DOCK\n");
  std::ostringstream out;
  // With DOCK unserved, the report still describes NBBS, names the command that would fix DOCK,
  // and gives DOCK no "Board" line.
  EXPECT_EQ(serve::Check(path, out), 1);  // DOCK has no secret yet
  EXPECT_NE(out.str().find("Board NBBS: Night Owl BBS; 2 visit(s) at once"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("jpserve --secret DOCK"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("Board DOCK"), std::string::npos);

  // The CR must be stripped before hashing, since the stored hash is later matched against "d0ck"
  // alone.
  std::istringstream dock("d0ck\r\n");  // typed on a terminal that sends CR LF
  ASSERT_EQ(serve::SetSecret(path, "dock", dock, err), 0);
  EXPECT_NE(ReadFile(path).find("name = Night Owl BBS"), std::string::npos);  // the rest kept
  // Read bits for group and others make Check fail with its own message; putting back 0600 makes
  // it pass with 0.
  chmod(path.c_str(), 0644);
  out.str("");
  EXPECT_EQ(serve::Check(path, out), 1);
  EXPECT_NE(out.str().find("others must not read it"), std::string::npos) << out.str();
  chmod(path.c_str(), 0600);
  out.str("");
  EXPECT_EQ(serve::Check(path, out), 0) << out.str();
  const auto reading = serve::ParseSettings(ReadFile(path));
  ASSERT_NE(reading.settings.Find("DOCK"), nullptr);
  EXPECT_TRUE(serve::SecretMatches("d0ck", reading.settings.Find("DOCK")->secretHash));
}

TEST(ServeCheck, TheSecretCommandRefusesWhatNoClientCouldSend) {
  ScratchDirectory dir;
  const std::string path = dir.path() + "/JPSERVE.CFG";
  // An empty line, a secret with a space and one of 65 characters are each refused with 1 and a
  // message.
  for (const std::string& secret : {std::string("\n"), std::string("two words\n"), std::string(65, 'x') + "\n"}) {
    std::istringstream in(secret);
    std::ostringstream err;
    EXPECT_EQ(serve::SetSecret(path, "NBBS", in, err), 1) << secret;
    EXPECT_FALSE(err.str().empty());
  }
  std::istringstream in("s3cret\n");
  std::ostringstream err;
  // A tag containing a space is refused even with a good secret.
  EXPECT_EQ(serve::SetSecret(path, "N BBS", in, err), 1);
  EXPECT_TRUE(ReadFile(path).empty());  // nothing written
}

}  // namespace
