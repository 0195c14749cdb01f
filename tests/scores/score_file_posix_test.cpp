// The score file's load where POSIX mode bits and owners decide whether the
// visit could save it: a read-only file, another user's directory or file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scores_support.h"

using namespace scores_test;
using testing_support::WriteFile;

// The error text of the visit's load as user nobody, from a child process
// (the caller makes sure it runs as root).
static std::string LoadErrorAsNobody(Visit& v) {
  int result[2];
  if (pipe(result) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    testing_support::EndsVisit([&] { v.Load(); });
    const std::string& text = v.door.visit.errorText;
    _exit(write(result[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(result[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  return text;
}

// A visit whose save could not replace the score file never starts: the
// sysop learns why before a caller's result is lost.
TEST(LoadPlayerTable, AReadOnlyScoreFileEndsTheVisitBeforeThePlay) {
  // A read-only score file in a writable directory: the sysop meant it.
  Visit v;
  WriteFile(kScoreFileName, Header());
  ASSERT_EQ(chmod(kScoreFileName, 0444), 0);
  EXPECT_TRUE(testing_support::EndsVisit([&] { v.Load(); }));
  EXPECT_EQ(v.ErrorLog(), "Error: JACKPOTR.SCO cannot be saved: '" + v.dir.path() + "/JACKPOTR.SCO' is read-only" +
                              " on 03-20-1995 at 14:05:09\r\n");
  EXPECT_EQ(v.File(), Header());
}

TEST(LoadPlayerTable, AnotherUsersDirectoryOrFileEndsTheVisitBeforeThePlay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to load as a second user (nobody)";
  const std::string when = " on 03-20-1995 at 14:05:09";
  {  // a door directory of another user: this process cannot create a file there
    Visit v;
    WriteFile(kScoreFileName, Header());
    ASSERT_EQ(chmod(".", 0755), 0);
    EXPECT_EQ(LoadErrorAsNobody(v), "Error: JACKPOTR.SCO cannot be saved: the directory '" + v.dir.path() +
                                        "' cannot take a new file (Permission denied)" + when);
    ASSERT_EQ(chmod(".", 0700), 0);
  }
  {  // a sticky directory anyone may write in: only the score file's owner may replace it
    Visit v;
    WriteFile(kScoreFileName, Header());
    ASSERT_EQ(chmod(kScoreFileName, 0666), 0);
    ASSERT_EQ(chmod(".", 01777), 0);
    EXPECT_EQ(LoadErrorAsNobody(v), "Error: JACKPOTR.SCO cannot be saved: '" + v.dir.path() +
                                        "/JACKPOTR.SCO' belongs to another user, and the directory '" +
                                        v.dir.path() + "' (sticky) lets only its owner replace it" + when);
    ASSERT_EQ(chown(kScoreFileName, 65534, 65534), 0);
    EXPECT_EQ(LoadErrorAsNobody(v), "");  // nobody's own file
    ASSERT_EQ(chmod(".", 0700), 0);
  }
}
