// Whole visits through jpserve from real rlogin clients, each on a terminal
// of its own: netkit's rlogin and PuTTY's plink, for two boards at once,
// into one score file.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/caller.h"
#include "support/test_support.h"
#include "support/tmux_pane.h"

using namespace testing_support;

namespace {

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A port nobody listens on now, for the server's settings.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// jpserve in the door folder, as its service starts it, until the test ends.
class Server {
 public:
  Server(const std::string& dir, const std::string& clock) {
    process_ = fork();
    if (process_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("JACKPOTR_CLOCK", clock.c_str(), 1);
      const std::string log = dir + "/jpserve.log";
      freopen(log.c_str(), "a", stderr);
      execl(JPSERVE_BIN, "jpserve", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Server() {
    kill(process_, SIGTERM);
    waitpid(process_, nullptr, 0);
  }

 private:
  pid_t process_;
};

void Secret(const std::string& dir, const std::string& tag, const std::string& secret) {
  const std::string command = "cd " + ShellQuote(dir) + " && echo " + ShellQuote(secret) + " | " +
                              ShellQuote(JPSERVE_BIN) + " --secret " + tag;
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// From the opening screen to the goodbye, playing one spin.
void PlayAVisit(TmuxPane& pane) {
  ASSERT_TRUE(pane.Shows("to continue...")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Command")) << pane.Screen();
  pane.Type("p");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("to continue...")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Place Your Bet")) << pane.Screen();
  pane.Type("0");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("to continue...")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Game Scoreboard")) << pane.Screen();
  pane.Type("n");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Closing Door and Returning to BBS")) << pane.Screen();
}

// Whether this machine lets every user bind ports below 1024.
bool PrivilegedPortsForAll() {
  std::ifstream in("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  int start = 1024;
  return (in >> start) && start <= 512;
}

TEST(ServedClients, RloginAndPlinkPlayForTwoBoardsIntoOneScoreFile) {
  if (!TmuxPane::Available() || !OnPath("rlogin") || !OnPath("plink"))
    GTEST_SKIP() << "needs tmux, netkit's rlogin (rsh-client) and plink (putty-tools): tools/install-deps.sh";
  // plink's rlogin binds a source port below 1024, as the protocol has it;
  // Linux lets only root (or a program given cap_net_bind_service, as the
  // guide says) do that.
  if (geteuid() != 0 && !PrivilegedPortsForAll())
    GTEST_SKIP() << "needs root: plink's rlogin binds a privileged source port";
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "The Host");
  const int port = FreePort();
  std::ofstream(dir.path() + "/JPSERVE.CFG")
      << "listen = 127.0.0.1:" << port << "\n"
      << "board = NBBS\nname = Night Owl BBS\npace = off\n"
      << "board = DOCK\nname = The Dock\npace = off\ncharset = cp437\n";
  // netkit's rlogin sends the user it runs as for the client user: that is
  // the board's secret here. plink sends its session's local user name.
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  ASSERT_NO_FATAL_FAILURE(Secret(dir.path(), "NBBS", user->pw_name));
  ASSERT_NO_FATAL_FAILURE(Secret(dir.path(), "DOCK", "d0ck-s3cret"));
  // The DOCK board follows the install guide: its session file and script
  // from docs/examples/serve/, with its own values put in, and a DOOR32.SYS
  // whose line 7 is the caller's alias.
  const std::string examples = std::string(JP_SOURCE_DIR) + "/docs/examples/serve/";
  const std::string sessions = dir.path() + "/home/.putty/sessions";
  ASSERT_EQ(std::system(("mkdir -p " + ShellQuote(sessions)).c_str()), 0);
  std::string session = ReadFile(examples + "jackpotter-session");
  session.replace(session.find("5513"), 4, std::to_string(port));
  session.replace(session.find("<SECRET>"), 8, "d0ck-s3cret");
  WriteFile(sessions + "/jackpotter", session);
  std::string script = ReadFile(examples + "jackpotter-hosted.sh");
  script.replace(script.find("tag=NBBS"), 8, "tag=DOCK");
  WriteFile(dir.path() + "/jackpotter-hosted.sh", script);
  WriteFile(dir.path() + "/door32.sys", NumberedLines({{1, "0"}, {2, "0"}, {7, "rick"}}));
  Server server(dir.path(), "2026-12-15 10:00:00");

  TmuxPane rlogin(dir.path(), "rlogin"), plink(dir.path(), "plink");
  const std::string p = std::to_string(port);
  // The server may still be opening its socket: each client tries until it is there.
  rlogin.Start("until TERM=ansi-bbs rlogin -l '[NBBS]Rick' -p " + p + " 127.0.0.1; do sleep 0.2; done");
  plink.Start("until HOME=" + ShellQuote(dir.path() + "/home") + " sh jackpotter-hosted.sh " +
              ShellQuote(dir.path() + "/door32.sys") + "; do sleep 0.2; done");
  // Both boards' callers are in at once before either plays.
  ASSERT_TRUE(rlogin.Shows("to continue...")) << rlogin.Screen() << ReadFile(dir.path() + "/jpserve.log");
  ASSERT_TRUE(plink.Shows("to continue...")) << plink.Screen() << ReadFile(dir.path() + "/jpserve.log");
  // jpwatch in the server's folder lists both, each named by its board, and
  // attaches to one as to any node.
  TmuxPane watch(dir.path(), "watch");
  watch.Start("TERM=xterm-256color " + ShellQuote(JPWATCH_BIN));
  EXPECT_TRUE(watch.Shows("[NBBS]Rick")) << watch.Screen();
  EXPECT_TRUE(watch.Shows("[DOCK]Rick")) << watch.Screen();
  watch.Keys("Enter");
  EXPECT_TRUE(watch.Shows("to continue...")) << watch.Screen();
  ASSERT_NO_FATAL_FAILURE(PlayAVisit(rlogin));
  ASSERT_NO_FATAL_FAILURE(PlayAVisit(plink));
  EXPECT_TRUE(rlogin.Ended());
  EXPECT_TRUE(plink.Ended());
  // One alias, two boards: two players in one file.
  const std::string scores = ReadFile(dir.path() + "/JACKPOTR.SCO");
  EXPECT_NE(scores.find("\"[NBBS]Rick\",\"12-15-2026\",500000,0,0\r\n"), std::string::npos) << scores;
  EXPECT_NE(scores.find("\"[DOCK]Rick\",\"12-15-2026\",500000,0,0\r\n"), std::string::npos) << scores;
}

}  // namespace
