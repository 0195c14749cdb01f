// tests/support/caller.cpp
#include "support/caller.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "common/config_record.h"
#include "support/test_support.h"

namespace testing_support {

namespace {

// A door's environment in the child: a fixed clock, no charset question, none
// of the sysop's lines, then env.
void SetChildEnvironment(const std::vector<std::string>& env) {
  // These fixed values are set first and env is applied after them, so a "NAME=value" in env
  // overrides them; putenv keeps the pointer it is given, hence the strdup copies.
  setenv("JACKPOTR_CLOCK", "2026-12-15 10:00:00", 1);
  setenv("JACKPOTR_CHARSET", "cp437", 1);
  unsetenv("JACKPOTR_CHANNEL");
  unsetenv("JACKPOTR_CONSOLE");
  unsetenv("JACKPOTR_PACE");
  for (const auto& e : env) putenv(strdup(e.c_str()));
}

}  // namespace

Caller::Caller(const std::string& dir, const std::vector<std::string>& args,
               const std::vector<std::string>& env, Line line, const std::string& typed_ahead) {
  int child_fd = -1;
  int socket_child = -1;  // the socket beside the pseudo-terminal
  // A hung-up socket is a socket line whose caller end is closed right after any typed-ahead bytes
  // are queued, so the door finds those bytes and then end of file.
  const bool hung_up = line == Line::HungUpSocket;
  if (hung_up) line = Line::Socket;
  if (line == Line::Socket) {
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
    fd_ = sv[0];
    child_fd = sv[1];
    if (!typed_ahead.empty()) Send(typed_ahead);
    if (hung_up) HangUp();
  } else {
    int sv[2] = {-1, -1};
    // If socketpair fails, sv stays {-1, -1}, so no socket is kept and none is handed to the
    // child.
    if (line == Line::PtyBesideSocket && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0) socket_ = sv[0];
    socket_child = sv[1];
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(fd_);
    unlockpt(fd_);
    // The slave end is opened in this process as well and kept in slave_ until the destructor, and
    // its settings are saved before the door can change them.
    slave_ = open(ptsname(fd_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    tcgetattr(slave_, &pty_start_);
    child_fd = slave_;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Exit codes 126 (no such directory) and 127 (exec failed) come back through Wait().
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    if (line == Line::Socket) {
      // dup2 clears close-on-exec on the new descriptor, so of the CLOEXEC descriptors only the
      // copies on 0 to 3 reach the door.
      dup2(child_fd, 3);
      dup2(null, 0);
      dup2(null, 1);
    } else {
      setsid();
      dup2(child_fd, 0);
      dup2(child_fd, 1);
      if (socket_child >= 0) dup2(socket_child, 3);
    }
    dup2(null, 2);
    SetChildEnvironment(env);
    std::vector<char*> argv{const_cast<char*>(JACKPOTR_BIN)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(JACKPOTR_BIN, argv.data());
    _exit(127);
  }
  // Closing the child's socket end here lets reads see end of file once the door exits; the pty
  // slave stays open.
  if (line == Line::Socket) close(child_fd);
  if (socket_child >= 0) close(socket_child);
}

Caller::Caller(const std::string& dir, const std::function<int(int socket)>& visit,
               const std::vector<std::string>& env) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
  fd_ = sv[0];
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    close(sv[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    SetChildEnvironment(env);
    // _exit ends the forked copy without running the test process's exit handlers.
    _exit(visit(sv[1]));
  }
  close(sv[1]);
}

Caller::~Caller() {
  if (pid_ > 0) {
    // Wait() sets pid_ to -1, so a waited-for child is not killed again.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
  if (slave_ >= 0) close(slave_);
  if (socket_ >= 0) close(socket_);
}

bool Caller::Expect(const std::string& text, int give_up_ms) {
  return ExpectFirst({text}, give_up_ms) == 0;
}

int Caller::ExpectFirst(const std::vector<std::string>& texts, int give_up_ms) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(give_up_ms);
  for (;;) {
    int first = -1;
    std::size_t first_at = std::string::npos;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Every text is looked for from consumed_ on and the earliest position wins, a tie going to
      // the lower index; with received "abcXYZ" and texts {"XYZ", "b"} the result is 1 and
      // consumed_ becomes 2.
      const auto at = received_.find(texts[i], consumed_);
      if (at < first_at) {
        first = static_cast<int>(i);
        first_at = at;
      }
    }
    if (first >= 0) {
      consumed_ = first_at + texts[static_cast<std::size_t>(first)].size();
      return first;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    // What has already arrived is still searched after HangUp, but nothing more is read.
    if (left.count() <= 0 || fd_ < 0) return -1;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return -1;
    char buf[8192];
    const ssize_t n = read(fd_, buf, sizeof buf);
    // End of file, or a read error such as a pty whose door has closed it, ends the wait with -1.
    if (n <= 0) return -1;
    received_.append(buf, static_cast<std::size_t>(n));
    // Each entry records the cumulative size of received_, which is what ArrivalOf searches.
    arrivals_.push_back({std::chrono::steady_clock::now(), received_.size()});
  }
}

// Returns the time of the first read whose cumulative size passes offset: with entries (t1, 10)
// and (t2, 25), offset 9 gives t1 and offset 10 gives t2; an offset past all of them gives a
// default time point.
std::chrono::steady_clock::time_point Caller::ArrivalOf(std::size_t offset) const {
  for (const Arrival& a : arrivals_)
    if (offset < a.received) return a.at;
  return {};
}

void Caller::Send(const std::string& keys) {
  if (fd_ < 0) return;
  // A door that has gone fails the test that still types, never kills it.
  if (send(fd_, keys.data(), keys.size(), MSG_NOSIGNAL) < 0 && errno == ENOTSOCK)
    [[maybe_unused]] ssize_t n = write(fd_, keys.data(), keys.size());
}

bool Caller::AllRead(int give_up_ms) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(give_up_ms);
  for (;;) {
    int unread = 0;  // what the door's end has not taken yet
    // TIOCOUTQ reports the bytes still queued on this end; a failed ioctl or a hung-up line gives
    // false at once.
    if (fd_ < 0 || ioctl(fd_, TIOCOUTQ, &unread) != 0) return false;
    if (unread == 0) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    // A one-millisecond sleep between checks.
    poll(nullptr, 0, 1);
  }
}

void Caller::HangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void Caller::Signal(int signal_number) { kill(pid_, signal_number); }

int Caller::Wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // A child ended by a signal gives -1, as does one killed by the destructor.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ToFirstBet(Caller& caller, bool text_mode, bool newcomer) {
  // ASSERT_* inside a void helper returns only from the helper, so the calling test must check for
  // fatal failures itself.
  ASSERT_TRUE(caller.Expect("] to continue...")) << caller.received();
  caller.Send("\r");
  if (text_mode) {
    ASSERT_TRUE(caller.Expect("Your Choice - (1,2,3): "));
    caller.Send("3\r");
  }
  ASSERT_TRUE(caller.Expect("Command ")) << caller.received();
  caller.Send("p\r");
  if (newcomer) {
    ASSERT_TRUE(caller.Expect("] to continue..."));  // the stake
    caller.Send("\r");
  }
  ASSERT_TRUE(caller.Expect("Place Your Bet "));
}

void QuitAtTheBet(Caller& caller, bool text_mode) {
  caller.Send("0\r");
  if (!text_mode) {
    ASSERT_TRUE(caller.Expect("] to continue..."));
    caller.Send("\r");
  }
  ASSERT_TRUE(caller.Expect("Game Scoreboard"));
  caller.Send("n\r");
  ASSERT_TRUE(caller.Expect("Closing Door and Returning to "));
}

void PlayShortVisit(Caller& caller, bool text_mode) {
  ToFirstBet(caller, text_mode);
  QuitAtTheBet(caller, text_mode);
}

void LeaveFromTheMenu(Caller& caller) {
  caller.Send("e\r");
  ASSERT_TRUE(caller.Expect("to return to "));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Closing Door and Returning to "));
}

void WriteFirstScoreFile(const std::string& dir) {
  WriteFile(dir + "/JACKPOTR.SCO", "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");
}

void WriteConfiguration(const std::string& dir, const std::string& bbs_name,
                        const std::string& ansi_bulletin, const std::string& text_bulletin) {
  ConfigRecord record;
  record.version = kConfigVersion;
  StoreConfigText(record.bbsName, bbs_name);
  StoreConfigText(record.ansiBulletinPath, ansi_bulletin);
  StoreConfigText(record.asciiBulletinPath, text_bulletin);
  record.com3Base = kDefaultCom3Base;
  record.com3Irq = kDefaultCom3Irq;
  record.com4Base = kDefaultCom4Base;
  record.com4Irq = kDefaultCom4Irq;
  WriteFile(dir + "/JACKPOTR.CFG", SerializeConfigRecord(record));
}

SocketNode::SocketNode() {
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  // Replaces the two characters at offset 3 of the fixture with the single character "3".
  WriteFile(dir.path() + "/door32.sys",
            ReadFile(std::string(FIXTURES_DIR) + "/dropfiles/door32.sys").replace(3, 2, "3"));
}

}  // namespace testing_support
