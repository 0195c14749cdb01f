// DOOR32.SYS's line on POSIX: the handle on line 2 is a descriptor, and only
// an open socket there is the caller's line (sockets, pipes and standard
// input made with POSIX calls).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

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

  struct Case {
    std::string line1, line2, channel;
  };
  const Case cases[] = {
      {"0", socket_handle, "socket:" + socket_handle},  // local type, socket handed over
      {"2", socket_handle, "socket:" + socket_handle},
      {"0", "-1", "stdio"},
      {"2", "-1", "stdio"},
      {"2", std::to_string(pipe_ends[0]), "stdio"},  // open, but no socket
      {"2", std::to_string(closed), "stdio"},
      {"2", socket_handle + ".5", "stdio"},
      {"2", "99999999999999999999", "stdio"},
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
  const std::string stdin_channel = Read("door32.sys", NumberedLines(11, {{1, "2"}, {2, "0"}})).channel;
  dup2(saved_stdin, 0);
  close(saved_stdin);
  EXPECT_EQ(stdin_channel, "stdio");
  for (int fd : {pair[0], pair[1], pipe_ends[0], pipe_ends[1]}) close(fd);
}

}  // namespace
