// A door folder the nodes' users share through one group (set-group-ID, as
// jpsetup --init makes it): whatever each user's umask, every file and folder
// the door and jpsetup make there stays usable by the others, and a visit the
// sysop cannot hear of through the log is shown in jpwatch's list.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/watch/watch.h"
#include "host/watch/client.h"
#include "scores_support.h"
#include "setup/setup.h"

using namespace scores_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

const host::watch::VisitFacts kNoFacts;  // a visit's, for the socket's folders alone

constexpr gid_t kBbs = 4242;  // the nodes' group
constexpr uid_t kNodeA = 65534;
constexpr uid_t kNodeB = 4243;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs body as user uid, a member of the nodes' group, under umask 022 (as
// Debian's); the exit status: 0 when body returned true.
int AsNodeUser(uid_t uid, const std::function<bool()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    const gid_t groups[] = {kBbs};
    if (setgroups(1, groups) != 0 || setgid(65534) != 0 || setuid(uid) != 0) _exit(3);
    umask(022);
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
      _exit(2);
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One visit of caller, played and saved; true when nothing ended it.
bool PlayAndSave(Visit& v, const std::string& caller, double score) {
  v.door.visit.callerName = caller;
  return !testing_support::EndsVisit([&] {
    v.Load();
    v.door.game.currentScore = score;
    SaveScores(v.door);
  });
}

}  // namespace

TEST(SharedDoorFolder, WhatTheProgramsMakeThereIsTheGroupsWhateverTheUmask) {
  Visit v;
  ASSERT_EQ(chmod(".", 02770), 0);
  const mode_t old_umask = umask(077);  // the harshest a node's user may have
  const bool created = CreateScoreFileIfMissing();
  AppendErrorLog("a line");
  const bool watched = host::watch::Start(1, kNoFacts, nullptr);
  host::watch::Stop();
  host::ReplaceWhole("JP.TXT", "a first bulletin", host::Flush::No).Close();
  umask(old_umask);
  ASSERT_TRUE(created);
  EXPECT_TRUE(watched);
  EXPECT_EQ(ModeOf(kScoreFileName), 0660u);
  EXPECT_EQ(ModeOf(kScoreLockFileName), 0660u);
  EXPECT_EQ(ModeOf("JackPotr.ERR"), 0660u);
  EXPECT_EQ(ModeOf("JP.TXT"), 0660u);
  // The watch folder: the group's, sticky so that no user moves another's folder.
  EXPECT_EQ(ModeOf("nodes"), 03770u);
  EXPECT_EQ(ModeOf("nodes/u" + std::to_string(geteuid())) & 0777, 0700u);  // each user's sockets: its own
}

// Under a common umask (022) the score file jpsetup makes there is still
// closed to others: their read bit would let them lock it as well as read it.
TEST(SharedDoorFolder, TheScoreFileJpsetupMakesUnderUmask022IsClosedToOthers) {
  Visit v;
  ASSERT_EQ(chmod(".", 02770), 0);
  const mode_t old_umask = umask(022);
  const bool created = CreateScoreFileIfMissing();
  umask(old_umask);
  ASSERT_TRUE(created);
  EXPECT_EQ(ModeOf(kScoreFileName), 0660u);
  EXPECT_EQ(ModeOf(kScoreLockFileName), 0660u);
}

// An older install's watch folder, made 0700 by the first node's user, is
// opened to the group at that user's next visit; files made before stay as
// they were until then.
TEST(SharedDoorFolder, AnOlderWatchFolderAndLogOfOursAreOpenedToTheGroup) {
  Visit v;
  ASSERT_EQ(chmod(".", 02770), 0);
  ASSERT_EQ(mkdir("nodes", 0700), 0);
  ASSERT_EQ(chmod("nodes", 0700), 0);
  WriteFile("JackPotr.ERR", "an old line\r\n");
  ASSERT_EQ(chmod("JackPotr.ERR", 0644), 0);
  EXPECT_TRUE(host::watch::Start(1, kNoFacts, nullptr));
  host::watch::Stop();
  AppendErrorLog("a new line");
  EXPECT_EQ(ModeOf("nodes"), 03770u);
  EXPECT_EQ(ModeOf("JackPotr.ERR"), 0664u);
  EXPECT_EQ(ReadFile("JackPotr.ERR"), "an old line\r\na new line\r\n");
}

// A visit refused before the play is shown in jpwatch's list beside its node
// until the next visit on that node starts.
TEST(SharedDoorFolder, ARefusedVisitIsListedByJpwatch) {
  Visit v;
  WriteFile(kScoreFileName, Header());
  ASSERT_EQ(chmod(kScoreFileName, 0444), 0);
  ASSERT_TRUE(host::watch::Start(4, kNoFacts, nullptr));
  EXPECT_TRUE(testing_support::EndsVisit([&] { v.Load(); }));
  host::watch::Stop();
  const std::string refusal = "Error: JACKPOTR.SCO cannot be saved: '" + v.dir.path() +
                              "/JACKPOTR.SCO' is read-only on 03-20-1995 at 14:05:09";
  EXPECT_EQ(v.ErrorLog(), refusal + "\r\n");
  auto nodes = host::watch::ListNodes(host::watch::WatchDirectory(), 100);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].node, 4);
  EXPECT_EQ(nodes[0].refusal, refusal);
  ASSERT_TRUE(host::watch::Start(4, kNoFacts, nullptr));  // the next visit on the node
  host::watch::Stop();
  nodes = host::watch::ListNodes(host::watch::WatchDirectory(), 100);
  EXPECT_TRUE(nodes.empty());
}

// Two users of the group, one after the other, under Debian's umask 022:
// the second plays, logs and is watched after the first made every file.
// An older install's files (a 0644 score file and log of the first user's)
// refuse the second user's visit: the list shows why.
TEST(SharedDoorFolder, AnotherUserOfTheGroupPlaysAfterTheFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run two users of one group";
  Visit v;
  ASSERT_EQ(chown(".", 0, kBbs), 0);
  ASSERT_EQ(chmod(".", 02770), 0);
  EXPECT_EQ(AsNodeUser(kNodeA,
                       [&] {
                         const bool created = CreateScoreFileIfMissing();  // the guide's score reset
                         const bool played = PlayAndSave(v, "Ann Able", 600000);
                         AppendErrorLog("a line of the first user's");
                         const bool watched = host::watch::Start(1, kNoFacts, nullptr);
                         host::watch::Stop();
                         return created && played && watched;
                       }),
            0);
  EXPECT_EQ(AsNodeUser(kNodeB,
                       [&] {
                         const bool played = PlayAndSave(v, "Bob Baker", 700000);
                         AppendErrorLog("a line of the second user's");
                         const bool watched = host::watch::Start(2, kNoFacts, nullptr);
                         host::watch::Stop();
                         return played && watched;
                       }),
            0);
  const ScoreFileContents c = v.Contents();
  ASSERT_EQ(c.players.size(), 2u);
  EXPECT_EQ(c.players[0].name, "Bob Baker");
  EXPECT_EQ(c.players[1].name, "Ann Able");
  EXPECT_EQ(v.ErrorLog(), "a line of the first user's\r\na line of the second user's\r\n");

  // The older install: the first user's files as the umask made them.
  for (const char* name : {kScoreFileName, "JackPotr.ERR"}) {
    ASSERT_EQ(chown(name, kNodeA, kBbs), 0);
    ASSERT_EQ(chmod(name, 0644), 0);
  }
  EXPECT_EQ(AsNodeUser(kNodeB,
                       [&] {
                         v.door.visit.callerName = "Bob Baker";
                         if (!host::watch::Start(2, kNoFacts, nullptr)) return false;
                         const bool refused = testing_support::EndsVisit([&] { v.Load(); });
                         host::watch::Stop();
                         return refused;
                       }),
            0);
  const auto nodes = host::watch::ListNodes(host::watch::WatchDirectory(), 100);  // root sees every user's
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].node, 2);
  EXPECT_EQ(nodes[0].refusal, "Error: JACKPOTR.SCO cannot be saved: '" + v.dir.path() +
                                  "/JACKPOTR.SCO' is read-only (Permission denied) on 03-20-1995 at 14:05:09");
}
