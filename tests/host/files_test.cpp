// A file replaced whole keeps what the sysop set on it, as far as the user
// who saves may, and writes through nothing another user put beside it: run
// as an unprivileged user (a child that drops root's rights).
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/files.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kBbs = 4242;  // the BBS users' group

// Runs body in a child as user nobody, a member of groups only; the child's
// exit status: 0 when body returned, 2 when it threw.
int AsNobody(std::vector<gid_t> groups, mode_t umask_bits, const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(3);
    umask(umask_bits);
    try {
      body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Replaces the file at path with "new" as user nobody.
int ReplaceAsNobody(const std::string& path, std::vector<gid_t> groups, mode_t umask_bits) {
  return AsNobody(std::move(groups), umask_bits, [&] { host::ReplaceWhole(path, "new", host::Flush::ToDisk); });
}

}  // namespace

TEST(RenameOver, TheNewFileKeepsTheGroupAndPermissionsAsFarAsTheUserMay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  struct Case {
    const char* what;
    mode_t directory_mode;
    std::vector<gid_t> groups;
    mode_t old_mode, umask_bits;
    mode_t mode;
    gid_t group;
  };
  for (const Case& c : {
           Case{"a member of the file's group", 0777, {kBbs}, 0664, 022, 0664, kBbs},
           Case{"a file the sysop keeps from the group's writes", 0777, {kBbs}, 0640, 002, 0640, kBbs},
           Case{"no member: the group's bits go no further than the umask's", 0777, {}, 0664, 022, 0644, kNogroup},
           Case{"no member, umask 077", 0777, {}, 0660, 077, 0600, kNogroup},
           Case{"a set-group-ID directory gives its group", 02777, {}, 0660, 007, 0660, kBbs},
       }) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    ASSERT_EQ(chown(dir.path().c_str(), 0, kBbs), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), c.directory_mode), 0);
    const std::string path = dir.path() + "/JACKPOTR.SCO";
    WriteFile(path, "old");
    ASSERT_EQ(chown(path.c_str(), 0, kBbs), 0);
    ASSERT_EQ(chmod(path.c_str(), c.old_mode), 0);

    ASSERT_EQ(ReplaceAsNobody(path, c.groups, c.umask_bits), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(st.st_uid, kNobody);  // only root may hand a file to another owner
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

// A case-blind look-up that had to read folders is remembered for the next
// look-up of the same path; whatever changes in those folders meanwhile, the
// next look-up sees it, as a fresh one would.
TEST(ResolvePath, ARememberedLookUpSeesEveryChangeSinceIt) {
  ScratchDirectory dir;
  std::filesystem::create_directories("Node1");
  std::filesystem::create_directories("other/Node1");
  WriteFile("Node1/Door32.sys", "a");
  WriteFile("other/Node1/door32.SYS", "b");
  // What the look-up found in the first working directory is there in the
  // other one too, unchanged since long before: only which folder "." is
  // tells them apart.
  std::filesystem::create_directories("other/nODE1");
  WriteFile("other/nODE1/dOOR32.sys", "d");
  // Past the clock tick the folders changed in, so that the look-up is remembered.
  poll(nullptr, 0, 30);
  const std::string upper = "NODE1/DOOR32.SYS";
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string expected;
  };
  const std::vector<Step> steps = {
      {"nothing changed", [] {}, "Node1/Door32.sys"},
      {"the file renamed", [] { std::filesystem::rename("Node1/Door32.sys", "Node1/dOOR32.sys"); },
       "Node1/dOOR32.sys"},
      {"the exact name made", [] { WriteFile("Node1/DOOR32.SYS", "c"); }, "Node1/DOOR32.SYS"},
      {"the exact name gone", [] { std::filesystem::remove("Node1/DOOR32.SYS"); }, "Node1/dOOR32.sys"},
      {"a folder renamed", [] { std::filesystem::rename("Node1", "nODE1"); }, "nODE1/dOOR32.sys"},
      {"another working directory", [] { std::filesystem::current_path("other"); }, "Node1/door32.SYS"},
  };
  for (const Step& step : steps) {
    host::ResolvePath(upper);  // remembered when its folders are settled
    poll(nullptr, 0, 30);
    step.change();
    EXPECT_EQ(host::ResolvePath(upper), step.expected) << step.what;
    poll(nullptr, 0, 30);
  }
  std::filesystem::current_path(dir.path());
}

// A bulletin folder other users may write (sticky, as such shared folders
// are): what they put under the name beside the bulletin, a link to the
// door's configuration or a file the door may not write, is neither written
// through nor in the way, and stays theirs.
TEST(ReplaceWhole, WritesThroughNothingPlantedBesideTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the planted entries must be another user's than the saving door's";
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const std::vector<Case> cases = {
      {"a link to the configuration", [] { std::filesystem::create_symlink("../JACKPOTR.CFG", "bbs/JP.ANS.new"); }},
      {"a link to a file not there yet", [] { std::filesystem::create_symlink("../victim", "bbs/JP.ANS.new"); }},
      {"a read-only file", [] {
         WriteFile("bbs/JP.ANS.new", "planted");
         chmod("bbs/JP.ANS.new", 0444);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNogroup), 0);  // the door's folder
    WriteFile("JACKPOTR.CFG", "configuration");
    ASSERT_EQ(chown("JACKPOTR.CFG", kNobody, kNogroup), 0);
    std::filesystem::create_directory("bbs");
    ASSERT_EQ(chmod("bbs", 01777), 0);
    WriteFile("bbs/JP.ANS", "old bulletin");
    ASSERT_EQ(chown("bbs/JP.ANS", kNobody, kNogroup), 0);
    c.plant();  // by root, the folder's owner: another user to the door

    EXPECT_EQ(ReplaceAsNobody(dir.path() + "/bbs/JP.ANS", {}, 022), 0);
    EXPECT_EQ(ReadFile("bbs/JP.ANS"), "new");
    EXPECT_EQ(ReadFile("JACKPOTR.CFG"), "configuration");
    EXPECT_FALSE(std::filesystem::exists("victim"));
    EXPECT_EQ(FileNames("bbs"), (std::vector<std::string>{"JP.ANS", "JP.ANS.new"}));  // the planted entry stays
    EXPECT_EQ(FileNames("."), (std::vector<std::string>{"JACKPOTR.CFG", "bbs"}));
  }
}

// A link at the name of a file replaced whole is followed when the program's
// own user made it (the sysop linked a bulletin into the BBS's text folder),
// through a chain of such links too, and the linked file stays linked.
TEST(ReplaceWhole, FollowsALinkAtTheNameThatIsTheUsersOwn) {
  ScratchDirectory dir;
  std::filesystem::create_directories("bbs/text");
  WriteFile("bbs/text/JP.ANS", "old bulletin");
  std::filesystem::create_symlink("bbs/text/JP.ANS", "JP.ANS");    // relative to the link's folder
  std::filesystem::create_symlink(dir.path() + "/JP.ANS", "jp.lnk");  // a link to a link
  host::ReplaceWhole("JP.ANS", "new", host::Flush::No).Close();
  EXPECT_EQ(ReadFile("bbs/text/JP.ANS"), "new");
  host::ReplaceWhole("jp.lnk", "newer", host::Flush::No).Close();
  EXPECT_EQ(ReadFile("bbs/text/JP.ANS"), "newer");
  EXPECT_TRUE(std::filesystem::is_symlink("JP.ANS"));
  EXPECT_TRUE(std::filesystem::is_symlink("jp.lnk"));
  EXPECT_EQ(host::ReplaceProblem("JP.ANS"), "");
  EXPECT_EQ(FileNames("bbs/text"), (std::vector<std::string>{"JP.ANS"}));
}

// A link another user put at the name (the bulletin folder is theirs to
// write) is not followed: the replacement fails naming the link and its
// owner, and the link and the file it points to stay as they were. Root's
// links are followed by any user; a chain is judged link by link.
TEST(ReplaceWhole, ALinkAtTheNameOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to a second user (nobody)";
  struct Case {
    const char* what;
    uid_t saver;                    // the user replacing bbs/JP.ANS
    std::vector<uid_t> link_owners; // bbs/JP.ANS, then each link it leads through
    bool followed;
  };
  const std::vector<Case> cases = {
      {"root saves through nobody's link", 0, {kNobody}, false},
      {"nobody saves through root's link", kNobody, {0}, true},
      {"nobody saves through another user's link", kNobody, {4243}, false},
      {"root's link to nobody's link", 0, {0, kNobody}, false},
      {"nobody's own link to root's", kNobody, {kNobody, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(dir.path().c_str(), c.saver, static_cast<gid_t>(-1)), 0);  // the door's folder
    WriteFile("JACKPOTR.CFG", "configuration");
    ASSERT_EQ(chown("JACKPOTR.CFG", c.saver, c.saver == 0 ? 0 : kNogroup), 0);
    ASSERT_EQ(chmod("JACKPOTR.CFG", 06644), 0);
    std::filesystem::create_directory("bbs");
    ASSERT_EQ(chmod("bbs", 01777), 0);
    std::string at = "bbs/JP.ANS";
    for (std::size_t i = 0; i < c.link_owners.size(); ++i) {
      const std::string next = i + 1 < c.link_owners.size() ? "link" + std::to_string(i + 1) : "JACKPOTR.CFG";
      std::filesystem::create_symlink(dir.path() + "/" + next, at);
      ASSERT_EQ(lchown(at.c_str(), c.link_owners[i], static_cast<gid_t>(-1)), 0);
      at = next;
    }
    const std::string link = dir.path() + "/bbs/JP.ANS";
    std::string why;
    int status = 0;
    if (c.saver == 0) {
      try {
        host::ReplaceWhole(link, "new", host::Flush::No);
      } catch (const host::LinkRefused& e) {
        why = e.what();
        status = 2;
      }
    } else {
      status = AsNobody({}, 022, [&] { host::ReplaceWhole(link, "new", host::Flush::No); });
    }
    if (c.followed) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(ReadFile("JACKPOTR.CFG"), "new");
      struct stat st {};
      ASSERT_EQ(stat("JACKPOTR.CFG", &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0644u);  // never the set-ID bits
      continue;
    }
    EXPECT_EQ(ReadFile("JACKPOTR.CFG"), "configuration");
    EXPECT_TRUE(std::filesystem::is_symlink("bbs/JP.ANS"));
    EXPECT_EQ(FileNames("bbs"), (std::vector<std::string>{"JP.ANS"}));
    if (c.saver == 0) {
      const std::string refused = c.link_owners.size() == 1 ? dir.path() + "/bbs/JP.ANS" : dir.path() + "/link1";
      EXPECT_EQ(why, "'" + refused +
                         "' is a symbolic link owned by user nobody (uid 65534), not by this program's "
                         "user or root: not followed, nothing written");
      EXPECT_EQ(host::ReplaceProblem(link), why);
    } else {
      EXPECT_EQ(status, 2);
    }
  }
}

// A file replaced whole never takes over set-user-ID or set-group-ID bits,
// whoever set them there.
TEST(RenameOver, TheNewFileNeverGetsSetIdBits) {
  ScratchDirectory dir;
  WriteFile("JP.ANS", "old");
  ASSERT_EQ(chmod("JP.ANS", 06754), 0);
  host::ReplaceWhole("JP.ANS", "new", host::Flush::No).Close();
  struct stat st {};
  ASSERT_EQ(stat("JP.ANS", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0754u);
}

namespace {

// Stamps path as last changed seconds_ago before now, by the system's clock
// that stamps files.
void MakeOlder(const std::string& path, int seconds_ago) {
  timespec times[2]{};
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds_ago;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace

// A save killed between making its new file and renaming it leaves the file
// behind; the next replacement of that file removes such files of its own
// that no running save can still be writing. Nothing else goes: new files of
// other files, names of another shape, young files, links, other users'.
TEST(ReplaceWhole, RemovesTheNewFilesKilledSavesOfThatFileLeft) {
  // Ages in plain seconds, not from the constant: a save may take minutes on
  // a loaded board, so the sweep must wait far longer than that.
  constexpr int kOld = 2 * 60 * 60;
  ScratchDirectory dir;
  WriteFile("JACKPOTR.SCO", "old");
  struct Entry {
    std::string name;
    int age;
    bool removed;
  };
  const std::vector<Entry> entries = {
      {".JACKPOTR.SCO.k3j9x0aa.new", kOld, true},
      {".JACKPOTR.SCO.zzzzzzzz.new", kOld * 10, true},
      {".JACKPOTR.SCO.abcdefgh.new", 30 * 60, false},  // a save may still write it
      {".JP.ANS.k3j9x0aa.new", kOld, false},
      {".JACKPOTR.SCO.k3j9x0a.new", kOld, false},
      {".JACKPOTR.SCO.K3J9X0AA.new", kOld, false},
      {".JACKPOTR.SCO.k3j9x0aa.old", kOld, false},
      {"JACKPOTR.SCO.k3j9x0aa.new", kOld, false},
  };
  for (const Entry& e : entries) {
    WriteFile(e.name, "left");
    MakeOlder(e.name, e.age);
  }
  std::filesystem::create_symlink("JACKPOTR.SCO", ".JACKPOTR.SCO.linkedaa.new");
  MakeOlder(".JACKPOTR.SCO.linkedaa.new", kOld);
  // One with a second name is someone's file by that name too.
  WriteFile("kept elsewhere", "theirs");
  std::filesystem::create_hard_link("kept elsewhere", ".JACKPOTR.SCO.hardlnka.new");
  MakeOlder(".JACKPOTR.SCO.hardlnka.new", kOld);
  const bool as_root = geteuid() == 0;
  if (as_root) {  // another user's file under such a name is theirs
    WriteFile(".JACKPOTR.SCO.nobodyaa.new", "theirs");
    ASSERT_EQ(chown(".JACKPOTR.SCO.nobodyaa.new", kNobody, kNogroup), 0);
    MakeOlder(".JACKPOTR.SCO.nobodyaa.new", kOld);
  }

  host::ReplaceWhole("JACKPOTR.SCO", "new", host::Flush::No).Close();
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), "new");
  for (const Entry& e : entries) EXPECT_EQ(std::filesystem::exists(e.name), !e.removed) << e.name;
  EXPECT_TRUE(std::filesystem::is_symlink(".JACKPOTR.SCO.linkedaa.new"));
  EXPECT_EQ(ReadFile(".JACKPOTR.SCO.hardlnka.new"), "theirs");
  if (as_root) {
    EXPECT_EQ(ReadFile(".JACKPOTR.SCO.nobodyaa.new"), "theirs");
  }
  EXPECT_EQ(FileNames(".").size(), entries.size() - 2 + 4 + (as_root ? 1 : 0));
}

// Where no new file can be made beside the old one, the replacement fails
// with the reason and the folder as it was.
TEST(ReplaceWhole, NoNewFileBesideMeansTheOldOneStaysAndNothingIsLeft) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a user the folder refuses";
  ScratchDirectory dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // root's: nobody may not create files here
  WriteFile("JP.ANS", "old bulletin");
  ASSERT_EQ(chown("JP.ANS", kNobody, kNogroup), 0);
  WriteFile("why", "");
  ASSERT_EQ(chown("why", kNobody, kNogroup), 0);
  const int status = AsNobody({}, 022, [&] {
    try {
      host::ReplaceWhole(dir.path() + "/JP.ANS", "new", host::Flush::No);
    } catch (const host::DosError& e) {
      WriteFile("why", std::to_string(e.number()) + " " + e.what());
      throw;
    }
  });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(ReadFile("why"), "75 cannot create a new file beside " + dir.path() + "/JP.ANS: " + std::strerror(EACCES));
  EXPECT_EQ(ReadFile("JP.ANS"), "old bulletin");
  EXPECT_EQ(FileNames("."), (std::vector<std::string>{"JP.ANS", "why"}));
}

// With no descriptor left, a look that must read a folder cannot say whether
// the file is there: it says so, not "not found".
TEST(FindFirst, NoDescriptorLeftIsAnErrorNotAMissingFile) {
  ScratchDirectory dir;
  std::filesystem::create_directories("Node1");
  WriteFile("Node1/door.sys", "a");
  // The sanitizer build checks an object's type through a pipe the first
  // time it meets it: meet the error here, while descriptors are free, and
  // look at the one thrown only once they are free again.
  EXPECT_EQ(host::DosError(host::kTooManyFiles, "").number(), host::kTooManyFiles);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  std::vector<int> held;
  rlimit tight = before;
  tight.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  for (int fd; (fd = dup(0)) >= 0;) held.push_back(fd);
  std::exception_ptr failure;
  try {
    host::FindFirst("NODE1/DOOR.SYS");
  } catch (...) {
    failure = std::current_exception();
  }
  for (int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &before);
  int number = 0;
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const host::DosError& e) {
    number = e.number();
  }
  EXPECT_EQ(number, host::kTooManyFiles);
  EXPECT_TRUE(host::FindFirst("NODE1/DOOR.SYS"));  // and found once descriptors are free
}

// A plain name's look-up answers from what it saw of the last component; a
// link there is followed to what it names, as opening it would.
TEST(FindFirst, PlainNamesThroughLinks) {
  ScratchDirectory dir;
  WriteFile("real.sco", "a");
  std::filesystem::create_directories("folder");
  std::filesystem::create_symlink("real.sco", "file.lnk");
  std::filesystem::create_symlink("gone.sco", "dangling.lnk");
  std::filesystem::create_symlink("folder", "folder.lnk");
  struct Case {
    const char* name;
    bool found;
  };
  for (const Case& c : {Case{"real.sco", true}, {"REAL.SCO", true}, {"file.lnk", true}, {"FILE.LNK", true},
                        {"dangling.lnk", false}, {"folder.lnk", false}, {"folder", false}, {"none.sco", false}}) {
    EXPECT_EQ(host::FindFirst(c.name), c.found) << c.name;
  }
  const host::File real = host::File::Open("real.sco", host::Access::Read, host::Sharing::DenyWrite);
  EXPECT_TRUE(real.IsNamedBy("real.sco"));
  EXPECT_TRUE(real.IsNamedBy("file.lnk"));  // the file the link names
  EXPECT_FALSE(real.IsNamedBy("folder"));
  EXPECT_FALSE(real.IsNamedBy("none.sco"));
}

// The load's one look at the score file and its folder answers as the three
// separate looks would, in their order, and leaves the lock file as opening
// it would: each case is set up twice, once for each way.
TEST(CheckSharedFile, AnswersAsTheSeparateLooksWould) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    const char* shows;  // in what the separate looks found, so that each case tests what it says
  };
  auto score = [](const char* name, mode_t mode) {
    WriteFile(name, "0 \r\n");
    ASSERT_EQ(chmod(name, mode), 0);
  };
  const std::vector<Case> cases = {
      {"no score file", [] {}, "not found, lock none"},
      {"a plain score file", [&] { score("JACKPOTR.SCO", 0644); }, "lock file 600"},
      {"the score file spelt otherwise", [&] { score("jackpotr.sco", 0644); }, "lock file 600"},
      {"a folder at the score file's name", [] { std::filesystem::create_directory("JACKPOTR.SCO"); }, "not found"},
      {"a read-only score file", [&] { score("JACKPOTR.SCO", 0444); }, "JACKPOTR.SCO' is read-only, lock none"},
      {"a score file the group may write", [&] { score("JACKPOTR.SCO", 0664); }, "lock file 660"},
      {"the score file a link of ours",
       [&] {
         score("season.sco", 0664);
         std::filesystem::create_symlink("season.sco", "JACKPOTR.SCO");
       },
       "lock file 660"},
      {"a set-group-ID folder",
       [&] {
         score("JACKPOTR.SCO", 0644);
         ASSERT_EQ(chmod(".", 02770), 0);
       },
       "lock file 660"},
      {"a lock file open to others",
       [&] {
         score("JACKPOTR.SCO", 0644);
         WriteFile("JACKPOTR.LCK", "");
         ASSERT_EQ(chmod("JACKPOTR.LCK", 0666), 0);
       },
       "lock file 600"},
      {"a link at the lock file's name",
       [&] {
         score("JACKPOTR.SCO", 0644);
         std::filesystem::create_symlink("JACKPOTR.SCO", "JACKPOTR.LCK");
       },
       "JACKPOTR.LCK is a symbolic link, lock link"},
      {"a folder at the lock file's name",
       [&] {
         score("JACKPOTR.SCO", 0644);
         std::filesystem::create_directory("JACKPOTR.LCK");
       },
       "JACKPOTR.LCK is not a regular file, lock folder"},
  };
  // What is at the lock file's name afterwards: nothing, or its kind and mode.
  auto lock_state = [] {
    struct stat st {};
    if (lstat("JACKPOTR.LCK", &st) != 0) return std::string("none");
    if (S_ISLNK(st.st_mode)) return std::string("link");
    if (S_ISDIR(st.st_mode)) return std::string("folder");
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("file ") + mode;
  };
  // Texts name files from the root, and each way has a scratch folder of its own.
  auto in = [](std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "~");
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool found = false;
    std::string replace_problem, lock_problem, lock_after;
    {
      ScratchDirectory dir;
      c.setUp();
      found = host::FindFirst("JACKPOTR.SCO");
      if (found) replace_problem = in(host::ReplaceProblem("JACKPOTR.SCO"), dir.path());
      if (found && replace_problem.empty()) {
        try {
          host::OpenLockFile("JACKPOTR.LCK", "JACKPOTR.SCO");
        } catch (const host::DosError& e) {
          lock_problem = in(e.what(), dir.path());
        }
      }
      lock_after = lock_state();
    }
    std::string seen = found ? "" : "not found, ";
    for (const std::string& problem : {replace_problem, lock_problem})
      if (!problem.empty()) seen += problem + ", ";
    seen += "lock " + lock_after;
    EXPECT_NE(seen.find(c.shows), std::string::npos) << seen;
    ScratchDirectory dir;
    c.setUp();
    host::SharedFileCheck check = host::CheckSharedFile("JACKPOTR.SCO", "JACKPOTR.LCK");
    EXPECT_EQ(check.found, found);
    EXPECT_EQ(in(check.replaceProblem, dir.path()), replace_problem);
    EXPECT_EQ(in(check.lockProblem, dir.path()), lock_problem);
    EXPECT_EQ(check.lock.is_open(), found && replace_problem.empty() && lock_problem.empty());
    if (check.lock.is_open()) check.lock.Lock(host::Sharing::DenyReadWrite, 0);
    EXPECT_EQ(lock_state(), lock_after);
  }
}
