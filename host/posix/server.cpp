// host/posix/server.cpp: the door server's sockets, processes and signals
// (host/server.h tells how they work).
#include "host/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::server {
namespace {

// A self-pipe. OnSignal writes one byte to the write end so that a poll in WaitForConnection
// wakes, and TakeSignals drains the read end. Both ends are non-blocking and close-on-exec. Both
// stay -1 when CatchServerSignals could not make the pipe, and a connection's process sets both
// back to -1.
int signal_pipe[2] = {-1, -1};
// Set only by OnSignal; read and cleared by TakeSignals.
volatile sig_atomic_t stop_asked = 0;
volatile sig_atomic_t reread_asked = 0;
// Holds the socket the latest successful Listen returned.
int listening = -1;  // closed in every connection's process

// Saves and restores errno because the write may change it under the interrupted code. SIGCHLD
// sets no flag; its byte only wakes the poll so the server can reap with TakeEnded.
void OnSignal(int number) {
  const int saved = errno;
  if (number == SIGTERM || number == SIGINT) stop_asked = 1;
  if (number == SIGHUP) reread_asked = 1;
  const char byte = 0;
  if (signal_pipe[1] >= 0) (void)!write(signal_pipe[1], &byte, 1);
  errno = saved;
}

// Milliseconds since an arbitrary fixed point; for example, 5 s and 250,000,000 ns gives 5250.
std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Clamps a passed deadline to 0 so that poll checks once and returns, instead of getting a
// negative timeout, which would mean waiting forever.
int Remaining(std::int64_t deadline) {
  const std::int64_t left = deadline - MonotonicMs();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// Parses the text first as IPv4, then as IPv6, into a sockaddr_storage, which is large enough for
// either; size tells bind which one was filled. On success the socket is returned and kept in
// listening. On any failure, problem says why and kNoHandle is returned.
WaitHandle Listen(const std::string& address, int port, std::string& problem) {
  // Digits only: a name would need the resolver, which a static program lacks.
  sockaddr_storage where{};
  socklen_t size = 0;
  auto* four = reinterpret_cast<sockaddr_in*>(&where);
  auto* six = reinterpret_cast<sockaddr_in6*>(&where);
  if (inet_pton(AF_INET, address.c_str(), &four->sin_addr) == 1) {
    four->sin_family = AF_INET;
    four->sin_port = htons(static_cast<std::uint16_t>(port));
    size = sizeof *four;
  } else if (inet_pton(AF_INET6, address.c_str(), &six->sin6_addr) == 1) {
    six->sin6_family = AF_INET6;
    six->sin6_port = htons(static_cast<std::uint16_t>(port));
    size = sizeof *six;
  } else {
    problem = "cannot listen on " + address + ": an address is written in digits (127.0.0.1, ::1)";
    return kNoHandle;
  }
  const int fd = socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    problem = std::string("cannot make a socket: ") + std::strerror(errno);
    return kNoHandle;
  }
  const int on = 1;
  // Lets a restarted server bind the port again while old connections on it are still closing.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, reinterpret_cast<sockaddr*>(&where), size) != 0 || listen(fd, SOMAXCONN) != 0) {
    problem = "cannot listen on " + address + " port " + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return kNoHandle;
  }
  listening = fd;
  return fd;
}

// Returns 0 when getsockname fails. This reports the port actually bound, including the one the
// system picks when Listen was given port 0.
int PortOf(WaitHandle listener) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

void CatchServerSignals() {
  // Makes the pipe once. On failure both ends stay -1: OnSignal then skips its write, and poll
  // ignores the negative descriptor.
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) signal_pipe[0] = signal_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaction(number, &action, nullptr);
  // A write to a socket the peer has closed then fails with EPIPE instead of killing the server.
  signal(SIGPIPE, SIG_IGN);
}

// Reports the requests made since the last call and clears them. The loop ends when the
// non-blocking read finds the pipe empty.
Signals TakeSignals() {
  Signals signals;
  signals.stop = stop_asked != 0;
  signals.reread = reread_asked != 0;
  stop_asked = 0;
  reread_asked = 0;
  char drain[64];
  while (signal_pipe[0] >= 0 && read(signal_pipe[0], drain, sizeof drain) > 0) {
  }
  return signals;
}

// True only when the listener has a connection waiting. A wake from the signal pipe, a timeout or
// a poll error gives false, after which the caller looks at TakeSignals. With kNoHandle, only the
// signal pipe is watched.
bool WaitForConnection(WaitHandle listener, int timeout_ms) {
  pollfd fds[2] = {{signal_pipe[0], POLLIN, 0}, {static_cast<int>(listener), POLLIN, 0}};
  const int count = listener == kNoHandle ? 1 : 2;
  if (poll(fds, count, timeout_ms) <= 0) return false;
  return count == 2 && (fds[1].revents & POLLIN);
}

WaitHandle Accept(WaitHandle listener, std::string& peer) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  const int fd = accept4(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
  if (fd < 0) return kNoHandle;
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET6) {
    const auto* six = reinterpret_cast<sockaddr_in6*>(&address);
    // A v4 caller on a v6 socket is shown as v4, as the rest of his calls are.
    if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr)) inet_ntop(AF_INET, &six->sin6_addr.s6_addr[12], text, sizeof text);
    else inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
  }
  peer = text;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // a keystroke's echo leaves at once
  return fd;
}

void Close(WaitHandle handle) {
  if (handle != kNoHandle) close(static_cast<int>(handle));
}

// The server's process always closes its copy of the connection and returns the child's pid, or -1
// with problem set. The child never returns: it exits with body's result, or 1 if body throws,
// through _exit, which runs no atexit handlers or static destructors.
long StartProcess(WaitHandle connection, const std::function<int()>& body, std::string& problem) {
  const pid_t pid = fork();
  if (pid < 0) {
    problem = std::string("cannot start a process: ") + std::strerror(errno);
    close(static_cast<int>(connection));
    return -1;
  }
  if (pid > 0) {
    close(static_cast<int>(connection));
    return pid;
  }
  // The connection's own process: none of the server's handles or handlers.
  if (listening >= 0) close(listening);
  for (int& end : signal_pipe) {
    if (end >= 0) close(end);
    end = -1;
  }
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  // With default actions, a HangUp's SIGHUP or a SIGTERM ends the child unless body installs
  // handlers of its own.
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaction(number, &plain, nullptr);
  // A session of its own, away from the server's terminal: no local screen
  // or keyboard there, and a Ctrl-C typed at the server reaches the server
  // alone (which stops and lets the visits end). Standard error stays the log.
  setsid();
  // Standard input and output go to /dev/null, so the visit reaches its caller only through the
  // connection handle. The /dev/null descriptor is kept if it landed on 0, 1 or 2 itself.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (null > STDERR_FILENO) close(null);
  }
  // The visit's line is a socket: it stays blocking as an inherited one is.
  fcntl(static_cast<int>(connection), F_SETFD, 0);
  int code = 1;
  try {
    code = body();
  } catch (...) {
    code = 1;
  }
  _exit(code);
}

// Reaps every ended child without blocking. A child killed by a signal gets 128 plus the signal
// number; for example, SIGHUP (1) gives 129.
std::vector<Ended> TakeEnded() {
  std::vector<Ended> ended;
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ended.push_back({pid, code});
  }
  return ended;
}

void HangUp(long process) { kill(static_cast<pid_t>(process), SIGHUP); }

// Returns the byte count, 0 when the peer has closed its end, -1 on timeout, or -2 on error. With
// peek, the bytes stay queued for the next call. An EINTR polls again against the same deadline,
// and a zero or negative timeout checks once.
int Receive(WaitHandle socket, char* into, std::size_t room, int timeout_ms, bool peek) {
  const int fd = static_cast<int>(socket);
  const std::int64_t deadline = MonotonicMs() + timeout_ms;
  while (true) {
    pollfd one{fd, POLLIN, 0};
    const int ready = poll(&one, 1, Remaining(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -2;
    if (ready == 0) return -1;
    const ssize_t got = recv(fd, into, room, peek ? MSG_PEEK | MSG_DONTWAIT : MSG_DONTWAIT);
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return 0;
    if (errno != EAGAIN && errno != EINTR) return -2;
  }
}

// Sends until every byte is out. It returns false on a socket error, or once the deadline passes
// with bytes left, and does not say how many bytes were sent.
bool Send(WaitHandle socket, const std::string& bytes, int timeout_ms) {
  const int fd = static_cast<int>(socket);
  const std::int64_t deadline = MonotonicMs() + timeout_ms;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t put = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd one{fd, POLLOUT, 0};
    // A poll that ends early or fails before the deadline only sends the loop round again.
    if (poll(&one, 1, Remaining(deadline)) <= 0 && MonotonicMs() >= deadline) return false;
  }
  return true;
}

bool SendUrgent(WaitHandle socket, char byte) {
  return send(static_cast<int>(socket), &byte, 1, MSG_OOB | MSG_NOSIGNAL) == 1;
}

// Returns the number of the first slot file, from 1 to count, that this process could lock; 0 when
// every slot is locked; or -1 with problem set. For example, with count 3 and slots 1 and 2 held
// elsewhere, name.3 is locked and 3 is returned. lstat refuses a symlink in place of the folder,
// and O_NOFOLLOW refuses one in place of a slot file.
int TakeSlot(const std::string& folder, const std::string& name, int count, std::string& problem) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "cannot make " + folder + ": " + std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 022)) {
    problem = folder + " must be a folder of this user's that others cannot write to";
    return -1;
  }
  for (int slot = 1; slot <= count; ++slot) {
    const std::string path = folder + "/" + name + "." + std::to_string(slot);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      problem = "cannot open " + path + ": " + std::strerror(errno);
      return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return slot;  // held until the process ends
    close(fd);
  }
  return 0;
}

// False when standard input is not a terminal or its settings cannot be changed.
bool EchoTyping(bool on) {
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return false;
  if (on) mode.c_lflag |= ECHO;
  else mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  return tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0;
}

// Device, inode, size and modification time to the nanosecond, so a rewrite or a replacement of
// the file changes the stamp. Empty when stat fails.
std::string FileStamp(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

// Writes the bytes to path.new, syncs that file, then renames it over path, so readers see either
// the old file or the whole new one. A leftover path.new is removed first, and O_EXCL with
// O_NOFOLLOW refuses anything recreated there meanwhile. The result is mode 0600, whatever path's
// mode was.
bool ReplaceOwnerOnly(const std::string& path, const std::string& bytes, std::string& problem) {
  const std::string fresh = path + ".new";
  unlink(fresh.c_str());
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    problem = "cannot write " + fresh + ": " + std::strerror(errno);
    return false;
  }
  fchmod(fd, 0600);  // whatever the umask
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<std::size_t>(put);
  }
  const bool whole = written == bytes.size() && fsync(fd) == 0;
  close(fd);
  if (!whole || rename(fresh.c_str(), path.c_str()) != 0) {
    problem = "cannot write " + path + ": " + std::strerror(errno);
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

}  // namespace host::server
