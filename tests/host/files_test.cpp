// A file replaced whole keeps what the sysop set on it, as far as the user
// who saves may: run as an unprivileged user (a child that drops root's rights).
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Replaces the file at path with "new" as user nobody, a member of groups
// only; the child's exit status (0 when the replacement went through).
int ReplaceAsNobody(const std::string& path, std::vector<gid_t> groups, mode_t umask_bits) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(3);
    umask(umask_bits);
    try {
      host::File file = host::File::Open(path + ".new", host::Access::WriteNew, host::Sharing::DenyReadWrite);
      file.Write("new");
      host::RenameOver(file, path);
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
