// tests/support/caller.h: a caller on the far end of a real jackpotr process:
// on a socket (the door's descriptor 3) or on a pseudo-terminal as its
// standard input and output.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testing_support {

class Caller {
 public:
  // HungUpSocket: a socket whose caller is gone before the door starts.
  // PtyBesideSocket: the caller on the pseudo-terminal, and a socket left
  // open on descriptor 3 as well, as a BBS that relays through standard input
  // and output may leave its own (this side of it is socket_fd()).
  enum class Line { Socket, Pty, HungUpSocket, PtyBesideSocket };
  // Starts jackpotr in dir with the arguments and extra environment
  // ("NAME=value"); JACKPOTR_CLOCK is set, and JACKPOTR_CHARSET is cp437 (no
  // charset question), unless env names them. typed_ahead is waiting on a
  // socket line before the door starts, as what the caller typed into the BBS.
  Caller(const std::string& dir, const std::vector<std::string>& args,
         const std::vector<std::string>& env, Line line = Line::Socket,
         const std::string& typed_ahead = "");
  // The same for a visit this test's own code plays in a child process
  // (a door server's visit process): visit gets the socket of the line, and
  // its result is the child's exit code.
  Caller(const std::string& dir, const std::function<int(int socket)>& visit, const std::vector<std::string>& env);
  ~Caller();

  // Reads until text has arrived after what earlier calls consumed; false
  // after give_up_ms without it (a guard only, never a measure) or at end of file.
  bool Expect(const std::string& text, int give_up_ms = 20000);
  // The same for several texts: the index of the one that arrives first, -1
  // when none does.
  int ExpectFirst(const std::vector<std::string>& texts, int give_up_ms = 20000);
  void Send(const std::string& keys);
  // Waits until the door has read everything sent on the socket line; false
  // after give_up_ms (a guard only).
  bool AllRead(int give_up_ms = 20000);
  void HangUp();                  // closes the caller's end
  void Signal(int signal_number);
  int Wait();                     // the exit code; -1 when killed
  const std::string& received() const { return received_; }
  // How much of received() the Expect calls have read past.
  std::size_t consumed() const { return consumed_; }
  // When each read returned, with how much of received() had arrived by then.
  struct Arrival {
    std::chrono::steady_clock::time_point at;
    std::size_t received;
  };
  const std::vector<Arrival>& arrivals() const { return arrivals_; }
  // When the byte at offset of received() arrived.
  std::chrono::steady_clock::time_point ArrivalOf(std::size_t offset) const;
  int line_fd() const { return fd_; }
  int socket_fd() const { return socket_; }
  int pty_slave() const { return slave_; }
  pid_t pid() const { return pid_; }
  // The pseudo-terminal's settings as the door found them.
  const termios& pty_settings_at_start() const { return pty_start_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int slave_ = -1;
  int socket_ = -1;
  termios pty_start_{};
  std::string received_;
  std::vector<Arrival> arrivals_;
  std::size_t consumed_ = 0;
};

// From the opening screen through the menu to the first bet prompt; a
// text-mode caller picks mode 3, a newcomer passes the stake screen.
void ToFirstBet(Caller& caller, bool text_mode = false, bool newcomer = true);
// From a bet prompt to the goodbye: bet 0, no scoreboard.
void QuitAtTheBet(Caller& caller, bool text_mode = false);
// From the opening screen to the goodbye, quitting at the first bet.
void PlayShortVisit(Caller& caller, bool text_mode = false);

// From the main menu to the goodbye: E, then ENTER under the scoreboard.
// Its checks are fatal to the calling test under ASSERT_NO_FATAL_FAILURE.
void LeaveFromTheMenu(Caller& caller);

// A node directory's files: the first score file, a configuration, and the
// drop files of every format for one caller.
void WriteFirstScoreFile(const std::string& dir);
void WriteConfiguration(const std::string& dir, const std::string& bbs_name,
                        const std::string& ansi_bulletin = "", const std::string& text_bulletin = "");

// A node in a scratch directory: the first score file, a configuration, and a
// DOOR32.SYS that hands over the socket on descriptor 3.
struct SocketNode {
  ScratchDirectory dir;
  SocketNode();
  std::vector<std::string> Args() const { return {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"}; }
  std::string ScoreFile() const { return ReadFile(dir.path() + "/JACKPOTR.SCO"); }
};

}  // namespace testing_support
