// The score file's load where POSIX mode bits and owners decide whether the
// visit could save it: a read-only file, another user's directory or file.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

// A score file that is a link another user put in the door's folder would be
// written through at the save: the visit ends before the play, saying whose
// link it is.
TEST(LoadPlayerTable, AScoreFileLinkOfAnotherUserEndsTheVisitBeforeThePlay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to a second user (nobody)";
  Visit v;
  std::filesystem::create_directory("kept");
  WriteFile("kept/scores", Header());
  std::filesystem::create_symlink("kept/scores", kScoreFileName);
  EXPECT_FALSE(testing_support::EndsVisit([&] { v.Load(); }));  // root's own link is the sysop's
  ASSERT_EQ(lchown(kScoreFileName, 65534, 65534), 0);
  EXPECT_TRUE(testing_support::EndsVisit([&] { v.Load(); }));
  EXPECT_EQ(v.ErrorLog(), "Error: JACKPOTR.SCO cannot be saved: 'JACKPOTR.SCO' is a symbolic link owned by user "
                          "nobody (uid 65534), not by this program's user or root: not followed, nothing written"
                          " on 03-20-1995 at 14:05:09\r\n");
  EXPECT_EQ(testing_support::ReadFile("kept/scores"), Header());
}

// A file system whose inode table is full takes no new file, so no save
// could replace the score file: the visit ends before the play.
TEST(LoadPlayerTable, AFileSystemWithNoFreeInodeEndsTheVisitBeforeThePlay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  Visit v;
  const std::string door = v.dir.path() + "/door";
  std::filesystem::create_directory(door);
  if (mount("tmpfs", door.c_str(), "tmpfs", 0, "nr_inodes=16,size=1m,mode=0700") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{door};
  ASSERT_EQ(chdir(door.c_str()), 0);
  WriteFile(kScoreFileName, Header());
  WriteFile("JackPotr.ERR", "");  // the log takes lines without a new inode
  EXPECT_FALSE(testing_support::EndsVisit([&] { v.Load(); }));
  for (int i = 0;; ++i) {
    const int fd = open(("fill" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      ASSERT_EQ(errno, ENOSPC);
      break;
    }
    close(fd);
  }
  struct statvfs fs {};
  ASSERT_EQ(statvfs(".", &fs), 0);
  ASSERT_EQ(fs.f_favail, 0u);
  EXPECT_TRUE(testing_support::EndsVisit([&] { v.Load(); }));
  EXPECT_EQ(v.ErrorLog(), "Error: JACKPOTR.SCO cannot be saved: the directory '" + door +
                              "' cannot take a new file (No space left on device) on 03-20-1995 at 14:05:09\r\n");
  EXPECT_EQ(v.File(), Header());
  ASSERT_EQ(chdir(v.dir.path().c_str()), 0);
}
