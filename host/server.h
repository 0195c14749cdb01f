// host/server.h: what a door server asks of the system: a listening TCP
// socket, a process of its own for each connection, the signals a service
// gets, and in the connection's process a socket read and written with
// deadlines. POSIX systems only: the server is not built for Windows.
//
// How the server's processes work:
//
// The server process only listens, accepts and starts: each connection gets a process of its own
// (fork, no exec: the program is already in memory and its pages are shared), which reads the hello
// and plays the visit, so one visit's fault never ends another or the server. SIGTERM and SIGINT
// ask the server to stop, SIGHUP to read its settings again, SIGCHLD wakes it to reap; each handler
// only writes a byte to a pipe the server's wait watches. A connection's process starts with the
// signals as a new program has them and holds neither the listening socket nor that pipe; it is a
// session of its own with standard input and output on /dev/null, so that no visit takes the
// server's terminal or gets the signals typed there (standard error stays the server's log). A visit's
// place among a board's visits at once is a lock (flock) on one of that board's slot files: the
// kernel lets it go when the process ends, however it ends.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/wait.h"

namespace host::server {

// A TCP socket listening on address ("127.0.0.1", "::", "0.0.0.0") and
// port; kNoHandle, with the problem, when it cannot be had.
WaitHandle Listen(const std::string& address, int port, std::string& problem);
// The port a listening socket has (for one that asked for port 0).
int PortOf(WaitHandle listener);

// Installs the server's signal handlers (above).
void CatchServerSignals();
struct Signals {
  bool stop = false;
  bool reread = false;
};
// The signals that came since the last call.
Signals TakeSignals();

// Blocks until listener (kNoHandle: none) has a connection waiting, a signal
// came, or timeout_ms passed (-1: no timeout); true for a connection.
bool WaitForConnection(WaitHandle listener, int timeout_ms);
// The next waiting connection and its peer's address; kNoHandle when none.
WaitHandle Accept(WaitHandle listener, std::string& peer);
void Close(WaitHandle handle);

// Runs body in a new process on connection; the server's copy of the
// connection is closed. The child ends with body's result as its exit code.
// -1, with the problem, when no process could be made.
long StartProcess(WaitHandle connection, const std::function<int()>& body, std::string& problem);
struct Ended {
  long process = 0;
  int code = 0;          // its exit code, or 128 + the signal that ended it
};
// The server's processes that have ended since the last call.
std::vector<Ended> TakeEnded();
// Hangs the process's line up as a terminal's end would (SIGHUP).
void HangUp(long process);

// In a connection's process. Reads what the socket has, up to room bytes,
// waiting up to timeout_ms for some; with peek the bytes stay to be read
// again. >0: bytes; 0: the peer ended; -1: the time passed; -2: an error.
int Receive(WaitHandle socket, char* into, std::size_t room, int timeout_ms, bool peek);
// Writes all of bytes, waiting up to timeout_ms in all; false when the peer
// is gone or does not take them.
bool Send(WaitHandle socket, const std::string& bytes, int timeout_ms);
// Sends one byte as urgent data.
bool SendUrgent(WaitHandle socket, char byte);
// Takes the first free of slots 1 to count of name in folder (made 0700
// when missing) for the rest of this process; 0 when all are taken, -1 with
// the problem when the folder or a file cannot be had.
int TakeSlot(const std::string& folder, const std::string& name, int count, std::string& problem);

// Turns the echo of standard input's terminal off (or back on), for a
// secret typed there; false when standard input is no terminal.
bool EchoTyping(bool on);

// What changes when a file is replaced or written: "" when there is none.
std::string FileStamp(const std::string& path);
// Replaces the file at path with bytes, as a new file only its owner may
// read or write, renamed over the old; false, with the problem, on failure
// (the old file then stays as it was).
bool ReplaceOwnerOnly(const std::string& path, const std::string& bytes, std::string& problem);

}  // namespace host::server
