// Drop files on POSIX. DOOR32.SYS's line: the handle on line 2 is a
// descriptor, and only an open socket there is the caller's line (sockets,
// pipes and standard input made with POSIX calls). What stands at a drop
// file's name: only a regular file is read, through a link only when the
// link is the door's user's or root's (FIFOs, devices and links made here).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "door/dropfiles.h"
#include "support/test_support.h"

namespace {

// A DOOR32.SYS of 11 lines "L1", "L2", ... with some lines given.
std::string NumberedLines(int count, const std::map<int, std::string>& given) {
  std::string text;
  for (int k = 1; k <= count; ++k) {
    const auto it = given.find(k);
    text += (it != given.end() ? it->second : "L" + std::to_string(k)) + "\r\n";
  }
  return text;
}

class Door32OnPosix : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetHost("1995-03-20 14:05:09"); }

  DropFileResult Read(const std::string& disk_name, const std::string& bytes) {
    testing_support::WriteFile(disk_name, bytes);
    visit.dropFilePath = "DOOR32.SYS";
    return ReadDropFile(visit);
  }

  testing_support::ScratchDirectory scratch;
  DoorVisit visit;
};

// Packages disagree on line 1; only an open socket on line 2 is the caller's line.
TEST_F(Door32OnPosix, ChannelComesFromTheHandle) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const int closed = dup(pipe_ends[0]);
  close(closed);
  const std::string socket_handle = std::to_string(pair[0]);
  const host::LineChoice socket = host::LineChoice::Socket(pair[0]);
  const host::LineChoice stdio = host::LineChoice::Stdio();

  struct Case {
    std::string line1, line2;
    host::LineChoice channel;
  };
  const Case cases[] = {
      {"0", socket_handle, socket},  // local type, socket handed over
      {"2", socket_handle, socket},
      {"0", "-1", stdio},
      {"2", "-1", stdio},
      {"2", std::to_string(pipe_ends[0]), stdio},  // open, but no socket
      {"2", std::to_string(closed), stdio},
      {"2", socket_handle + ".5", stdio},
      {"2", "99999999999999999999", stdio},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    const DropFileResult result = Read("door32.sys", NumberedLines(11, {{1, c.line1}, {2, c.line2}}));
    EXPECT_EQ(result.channel, c.channel) << c.line1 << " / " << c.line2;
    EXPECT_EQ(visit.callMode, "REMOTE");
    EXPECT_EQ(visit.comPortName, "COM1");
  }

  // A socket on standard input is the stdio channel's business, not a handle.
  const int saved_stdin = dup(0);
  dup2(pair[1], 0);
  visit = DoorVisit{};
  const host::LineChoice stdin_channel = Read("door32.sys", NumberedLines(11, {{1, "2"}, {2, "0"}})).channel;
  dup2(saved_stdin, 0);
  close(saved_stdin);
  EXPECT_EQ(stdin_channel, stdio);
  for (int fd : {pair[0], pair[1], pipe_ends[0], pipe_ends[1]}) close(fd);
}

class DropFilesOnPosix : public Door32OnPosix {};

// A node folder others may write: what they put at the drop file's name is
// refused with the error exit's line, without waiting on a FIFO and without
// reading what a link points at; the sysop's own link is followed.
TEST_F(DropFilesOnPosix, OnlyARegularFileOrAnOwnLinkToOneIsRead) {
  const std::string door_sys = NumberedLines(21, {{1, "COM0"}, {10, "JANE DOE"}});
  testing_support::WriteFile("real.sys", door_sys);
  ASSERT_EQ(symlink("real.sys", "DOOR.SYS"), 0);  // made by this user: the sysop's
  visit.dropFilePath = "DOOR.SYS";
  EXPECT_EQ(ReadDropFile(visit).errorText, "");
  EXPECT_EQ(visit.callerName, "Jane Doe");

  struct Case {
    const char* label;
    std::function<int()> make;  // puts something at DOOR.SYS; 0 on success
    const char* kind;
  };
  const Case cases[] = {
      {"FIFO", [] { return mkfifo("DOOR.SYS", 0666); }, "a FIFO"},
      {"link to a FIFO", [] { return mkfifo("fifo", 0666) == 0 ? symlink("fifo", "DOOR.SYS") : -1; },
       "a link to a FIFO"},
      {"link to a device", [] { return symlink("/dev/zero", "DOOR.SYS"); }, "a link to a device"},
      {"directory", [] { return mkdir("DOOR.SYS", 0755); }, "a directory"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("DOOR.SYS");
    std::filesystem::remove_all("fifo");
    ASSERT_EQ(c.make(), 0) << c.label;
    visit = DoorVisit{};
    visit.dropFilePath = "DOOR.SYS";
    const DropFileResult result = ReadDropFile(visit);  // a FIFO without a writer would block here
    EXPECT_FALSE(result.recognised) << c.label;
    EXPECT_EQ(result.errorText, std::string("Error: BBS Info file 'DOOR.SYS' is not a regular file (") + c.kind +
                                    ") on 03-20-1995 at 14:05:09")
        << c.label;
    EXPECT_EQ(visit.callerName, "") << c.label;
  }
}

// Another user's link at the name (a node folder that user may write) is
// never followed, whatever it points at: a door run as root would read a
// root-only file through it.
TEST_F(DropFilesOnPosix, AnotherUsersLinkIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a link that belongs to another user";
  testing_support::WriteFile("secret", NumberedLines(21, {{1, "COM0"}, {10, "ROOT ONLY"}}));
  ASSERT_EQ(chmod("secret", 0600), 0);
  ASSERT_EQ(symlink("secret", "DOOR.SYS"), 0);
  ASSERT_EQ(lchown("DOOR.SYS", 65534, 65534), 0);
  visit.dropFilePath = "DOOR.SYS";
  const DropFileResult result = ReadDropFile(visit);
  EXPECT_EQ(result.errorText,
            "Error: BBS Info file 'DOOR.SYS' is not a regular file (a symbolic link of user 65534) on 03-20-1995 at "
            "14:05:09");
  EXPECT_EQ(visit.callerName, "");
  EXPECT_EQ(visit.dropFileLines[10], "");

  ASSERT_EQ(lchown("DOOR.SYS", 0, 0), 0);  // root's own link is followed
  visit = DoorVisit{};
  visit.dropFilePath = "DOOR.SYS";
  EXPECT_EQ(ReadDropFile(visit).errorText, "");
  EXPECT_EQ(visit.callerName, "Root Only");
}

}  // namespace
