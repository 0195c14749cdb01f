// The score file's load where POSIX mode bits and owners decide whether the
// visit could save it: a read-only file, another user's directory or file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include "scores/shared_file.h"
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

namespace {

// A process that holds a lock on the score file through a read-only
// descriptor, as anyone who may read the file can: as user nobody when
// as_nobody (the test runs as root), otherwise as this user. It lets go when
// the returned pipe end is closed.
struct ReaderHoldingALock {
  pid_t pid = -1;
  int release = -1;
  bool locked = false;

  ReaderHoldingALock(int operation, bool as_nobody) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      if (as_nobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
      const int fd = open(kScoreFileName, O_RDONLY);
      const char answer = fd >= 0 && flock(fd, operation | LOCK_NB) == 0 ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char byte;
      while (read(go[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char answer = 0;
    locked = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    release = go[1];
  }
  ~ReaderHoldingALock() {
    if (release >= 0) close(release);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

// Whether user nobody can open path for reading.
bool NobodyCanOpen(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Anyone who may read the score file (an older install's 0644 file, a web
// server's user) may lock it. The nodes lock JACKPOTR.LCK instead, which
// only the door's user (and its group, where it shares the folder) can open:
// such a lock holds no caller up, at the load or at the save.
TEST(ScoreFileLocks, AReaderHoldingALockOnTheScoreFileStopsNoVisit) {
  const bool as_nobody = geteuid() == 0;
  if (!as_nobody) std::printf("[ INFO ] not root: the lock is held by this user, not by another one\n");
  for (const int operation : {LOCK_EX, LOCK_SH}) {
    SCOPED_TRACE(operation == LOCK_EX ? "an exclusive lock" : "a shared lock");
    Visit v;
    ASSERT_EQ(chmod(".", 0755), 0);
    WriteFile(kScoreFileName, Header());  // no lock file: an older install
    ASSERT_EQ(chmod(kScoreFileName, 0644), 0);
    ReaderHoldingALock reader(operation, as_nobody);
    ASSERT_TRUE(reader.locked);
    EXPECT_FALSE(testing_support::EndsVisit([&] { v.Load(); })) << v.ErrorLog();
    v.door.game.currentScore = 650000;
    EXPECT_FALSE(testing_support::EndsVisit([&] { SaveScores(v.door); })) << v.ErrorLog();
    EXPECT_TRUE(v.door.game.saved);
    ASSERT_EQ(v.Contents().players.size(), 1u);
    EXPECT_EQ(v.Contents().players[0].score, 650000);
    EXPECT_FALSE(std::filesystem::exists("JackPotr.ERR"));
    // The lock file the visit made is the door user's alone, whatever the umask.
    struct stat st {};
    ASSERT_EQ(stat(kScoreLockFileName, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (as_nobody) {
      EXPECT_TRUE(NobodyCanOpen(kScoreFileName));  // reading stays open to the web server
      EXPECT_FALSE(NobodyCanOpen(kScoreLockFileName));
      // ... which reads without the lock it may not take, as jpscores does.
      const pid_t web = fork();
      if (web == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        try {
          _exit(ReadScoreFileShared().players.size() == 1 ? 0 : 1);
        } catch (...) {
          _exit(3);
        }
      }
      int status = 0;
      waitpid(web, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }
}

// The lock file that lets others open it would let them hold every node up:
// ours is closed to them again, another user's ends the visit before the
// play with a line saying so.
TEST(ScoreFileLocks, ALockFileOthersMayOpenIsClosedOrRefused) {
  {
    Visit v;
    WriteFile(kScoreFileName, Header());
    WriteFile(kScoreLockFileName, "");
    ASSERT_EQ(chmod(kScoreLockFileName, 0666), 0);
    EXPECT_FALSE(testing_support::EndsVisit([&] { v.Load(); })) << v.ErrorLog();
    struct stat st {};
    ASSERT_EQ(stat(kScoreLockFileName, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The sysop lets the group write the score file: the group may lock too.
    ASSERT_EQ(chmod(kScoreFileName, 0664), 0);
    EXPECT_FALSE(testing_support::EndsVisit([&] { v.Load(); })) << v.ErrorLog();
    ASSERT_EQ(stat(kScoreLockFileName, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
  }
  // Reading is enough to take a lock: others' read bit counts as much as
  // their write bit.
  for (const mode_t mode : {0644, 0604}) {
    SCOPED_TRACE(mode);
    Visit v;
    WriteFile(kScoreFileName, Header());
    WriteFile(kScoreLockFileName, "");
    ASSERT_EQ(chmod(kScoreLockFileName, mode), 0);
    EXPECT_FALSE(testing_support::EndsVisit([&] { v.Load(); })) << v.ErrorLog();
    struct stat st {};
    ASSERT_EQ(stat(kScoreLockFileName, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the lock file to another user (nobody)";
  for (const mode_t mode : {0666, 0644, 0604}) {
    SCOPED_TRACE(mode);
    Visit v;
    WriteFile(kScoreFileName, Header());
    WriteFile(kScoreLockFileName, "");
    ASSERT_EQ(chmod(kScoreLockFileName, mode), 0);
    ASSERT_EQ(chown(kScoreLockFileName, 65534, 65534), 0);
    EXPECT_TRUE(testing_support::EndsVisit([&] { v.Load(); }));
    char shown[8];
    std::snprintf(shown, sizeof shown, "%04o", static_cast<unsigned>(mode));
    EXPECT_EQ(v.ErrorLog(), std::string("Error: JACKPOTR.SCO cannot be saved: the lock file JACKPOTR.LCK (mode ") +
                                shown + ", user nobody) may be opened by other users: chmod o-rw it on 03-20-1995 at "
                                        "14:05:09\r\n");
  }
  {  // a link in its place is not followed
    Visit v;
    WriteFile(kScoreFileName, Header());
    WriteFile("elsewhere", "");
    std::filesystem::create_symlink("elsewhere", kScoreLockFileName);
    EXPECT_TRUE(testing_support::EndsVisit([&] { v.Load(); }));
    EXPECT_EQ(v.ErrorLog(), "Error: JACKPOTR.SCO cannot be saved: the lock file JACKPOTR.LCK is a symbolic link"
                            " on 03-20-1995 at 14:05:09\r\n");
  }
}

// root running jpscores or jpsetup once in the folder of the BBS's user
// must not lock every caller out: a lock file root makes, or made before, is
// the score file's owner's and group's. One a visit may not open says whose.
TEST(ScoreFileLocks, ALockFileRootMakesIsTheScoreFileOwnersAndARefusalSaysWhose) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make the lock file as root and load as a second user (nobody)";
  const std::string when = " on 03-20-1995 at 14:05:09";
  Visit v;
  WriteFile(kScoreFileName, Header());
  ASSERT_EQ(chmod(".", 0777), 0);
  ASSERT_EQ(chown(kScoreFileName, 65534, 65534), 0);
  auto owner = [] {
    struct stat st {};
    stat(kScoreLockFileName, &st);
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " + std::to_string(st.st_mode & 07777);
  };
  {  // made by root
    const host::File lock = LockScoreFile(host::Sharing::DenyWrite, 0);
    EXPECT_EQ(owner(), "65534:65534 384");  // 0600
  }
  EXPECT_EQ(LoadErrorAsNobody(v), "");
  // Left root's by an older release: a visit is refused, saying whose it is;
  // root's next run hands it over.
  ASSERT_EQ(chown(kScoreLockFileName, 0, 0), 0);
  EXPECT_EQ(LoadErrorAsNobody(v), "Error: JACKPOTR.SCO cannot be saved: cannot open the lock file JACKPOTR.LCK: "
                                  "Permission denied; it belongs to root" + when);
  LockScoreFile(host::Sharing::DenyWrite, 0).Close();
  EXPECT_EQ(owner(), "65534:65534 384");
  EXPECT_EQ(LoadErrorAsNobody(v), "");
  ASSERT_EQ(chmod(".", 0700), 0);
}

// A lock held past the wait is named in the locked line: which process, of
// which user.
TEST(ScoreFileLocks, TheLockedLineNamesTheHolder) {
  if (!std::filesystem::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks: the system does not say who holds a lock";
  Visit v;
  WriteFile(kScoreFileName, Header());
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(go[1]);
    const host::File lock = LockScoreFile(host::Sharing::DenyReadWrite, 0);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    char byte;
    while (read(go[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(go[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_TRUE(testing_support::EndsVisit([&] { v.Load(); }));
  close(go[1]);
  waitpid(holder, nullptr, 0);
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  const std::string log = v.ErrorLog();
  // The line in its own words, the holder on the next.
  EXPECT_TRUE(std::regex_match(log, std::regex("ERROR: JACKPOTR\\.SCO \\(LOCKED by another process\\) on 03-20-1995 "
                                               "at 14:0[0-9]:[0-9][0-9]\r\nThe lock is held by process " +
                                               std::to_string(holder) + " of user " + me->pw_name + "\r\n")))
      << log;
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
