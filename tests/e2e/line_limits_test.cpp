// The real jackpotr on a line pushed to its limits: a caller who floods it
// and never reads, a caller who types while the charset question waits, and
// a line that is at its end before the visit begins.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <fstream>
#include <string>

#include "support/caller.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

using Node = SocketNode;

// Sends unit over and over, never reading, until total bytes went or the
// door has taken nothing for a second.
std::size_t Flood(int fd, const std::string& unit, std::size_t total) {
  std::string chunk;
  while (chunk.size() < 8192) chunk += unit;
  std::size_t sent = 0;
  while (sent < total) {
    const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) break;
  }
  return sent;
}

// The most memory the process has held, in kB (VmHWM).
long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The peak of pid's memory has grown by less than the flood could cost:
// the line's two 64 KB buffers and the screens of a visit, with room to spare.
void ExpectGrowthWithinBound(pid_t pid, long base_kb) {
#if defined(__SANITIZE_ADDRESS__)
  (void)pid, (void)base_kb;  // freed blocks wait in the sanitizer's quarantine: no measure
#else
  EXPECT_LT(PeakKb(pid) - base_kb, 1024);
#endif
}

constexpr std::size_t kFloodBytes = std::size_t{24} << 20;

}  // namespace

// Every AYT wants an answer of nine bytes; a caller who never reads them
// used to grow the door without end.
TEST(LineLimits, AFloodOfTelnetCommandsThatIsNeverReadStaysBoundedAndTheSpinIsKept) {
  Node node;
  Caller caller(node.dir.path(), node.Args(), {"JACKPOTR_PACE=off"});
  ToFirstBet(caller);
  caller.Send("1000\r");
  ASSERT_TRUE(caller.Expect("Place Your Bet "));  // one spin played
  const long base_kb = PeakKb(caller.pid());
  const std::size_t sent = Flood(caller.line_fd(), "\xFF\xF6", kFloodBytes);
  EXPECT_LT(sent, kFloodBytes) << "the door read on without end";
  ExpectGrowthWithinBound(caller.pid(), base_kb);
  caller.HangUp();
  EXPECT_EQ(caller.Wait(), 0);
  const std::string file = node.ScoreFile();
  EXPECT_NE(file.find("\"Tester\",\"12-15-2026\""), std::string::npos) << file;  // the spin is saved
}

// Text typed while the question waits is kept within the input's bound, and
// the opening screen follows as soon as the typing stops.
TEST(LineLimits, TypingWhileTheCharsetQuestionWaitsIsBounded) {
  Node node;
  Caller caller(node.dir.path(), node.Args(), {"JACKPOTR_CHARSET=auto", "JACKPOTR_PACE=off"});
  ASSERT_TRUE(caller.Expect("\x1b[6n"));  // the question is out
  const long base_kb = PeakKb(caller.pid());
  Flood(caller.line_fd(), "abcdefgh", std::size_t{4} << 20);
  ExpectGrowthWithinBound(caller.pid(), base_kb);
  EXPECT_TRUE(caller.Expect("] to continue..."));  // a guard of 20 s, never a measure
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command "));
  ASSERT_NO_FATAL_FAILURE(LeaveFromTheMenu(caller));
  EXPECT_EQ(caller.Wait(), 0);
}

// A line with nobody on it: nothing is shown, nothing is saved, and the log
// says which line it was.
TEST(LineLimits, ALineAtItsEndBeforeTheVisitIsRefusedAndNothingSaved) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    Caller::Line line;
    const char* named;
  };
  for (const Case& c : {Case{"standard input is /dev/null", {"JACKPOTR_CHANNEL=stdio"}, Caller::Line::Socket,
                             "(line 'stdio')"},
                        Case{"a socket already closed", {}, Caller::Line::HungUpSocket, "(line 'socket:3')"}}) {
    SCOPED_TRACE(c.what);
    Node node;
    const std::string before = node.ScoreFile();
    Caller caller(node.dir.path(), node.Args(), c.env, c.line);
    EXPECT_EQ(caller.Wait(), 0);
    EXPECT_EQ(node.ScoreFile(), before);
    const std::string log = ReadFile(node.dir.path() + "/JackPotr.ERR");
    EXPECT_NE(log.find(std::string("Error: No caller on COM1 ") + c.named +
                       ": it ended before anything was sent on 12-15-2026 at 10:00:"),
              std::string::npos)
        << log;
  }
}
