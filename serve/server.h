// serve/server.h: jpserve, the door server. One installation of the game
// hosts it for many boards: a board's BBS connects its caller by rlogin, the
// server finds the board by the hello and plays one visit of the game for
// him, and the callers of every board share one score file.
//
// How a connection is served:
//
// The server process listens (loopback unless the settings say otherwise), accepts and starts a
// process for each connection (host/server.h); it reads nothing from the caller itself, so a silent
// or hostile client can hold only its own process, for at most the hello's deadline. That process
// reads the hello (serve/hello.h) within the deadline, bounded in length, answers it with one NUL,
// finds the board by the tag and checks the secret against its hash (serve/boards.h). A refusal is
// one line to the client and one log line with the client's address; then the connection ends. A
// found board takes one of its slots (its visits at once), asks the client for its window size with
// the urgent byte, and the visit plays (`RunServedVisit`, door/served.h).
//
// The server learns how a connection ended from its exit code: a refused board or secret counts
// against the client's address, and an address with kMostFailures in kFailureWindowSeconds is
// refused at once, without a process, until the oldest of them is that old. Connections beyond the
// settings' limit are refused at once too. The settings are read again on SIGHUP and whenever the
// file has changed when a connection comes; a board added there is served from its first call.
// SIGTERM stops the listening; running visits go on for the grace minutes, then are hung up, which
// saves them as a caller's hang-up does.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "door/served.h"
#include "host/wait.h"
#include "serve/boards.h"

namespace serve {

using Log = std::function<void(const std::string& line)>;
using VisitRunner = std::function<int(const ServedCaller& caller)>;

// A connection process's exit codes besides the visit's own.
constexpr int kRefusedBoard = 64;  // unknown tag or wrong secret: counts against the address
constexpr int kNoHello = 65;       // silent, or not an rlogin hello
constexpr int kBoardFull = 66;     // the board had all its visits in play

constexpr int kMostFailures = 10;
constexpr int kFailureWindowSeconds = 60;

struct ServerOptions {
  std::string settingsPath = kSettingsFileName;
  std::string slotFolder = "served";  // the boards' slot files
  int port = -1;                      // -1: the settings'
  Log log;
  VisitRunner visit;
  // Told the port once listening (a test's port 0 becomes a real one).
  std::function<void(int port)> listening;
};

// Runs the server until it is stopped; the exit code.
int Serve(const ServerOptions& options);

// The connection's part, in its own process: the hello, the board, the visit.
int ServeConnection(host::WaitHandle socket, const std::string& peer, const Settings& settings, int node,
                    const ServerOptions& options);

// Failures by address, in seconds of a clock the caller gives.
class FailureLimiter {
 public:
  // Counts a failure; true when it is the one that holds the address off.
  bool Failed(const std::string& address, std::int64_t now_seconds);
  bool HeldOff(const std::string& address, std::int64_t now_seconds);

 private:
  void Forget(std::int64_t now_seconds);
  std::map<std::string, std::deque<std::int64_t>> failures_;
};

}  // namespace serve
