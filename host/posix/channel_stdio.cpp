// host/posix/channel_stdio.cpp: the caller on standard input and output, as Linux
// BBS packages run native doors: a pipe, a socket or a pseudo-terminal.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "host/line/channel.h"
#include "host/report.h"
#include "host/posix/channel_fd.h"

namespace host {
namespace {

// A terminal switched to raw 8-bit mode for the visit and given back as it
// was: no echo, no line editing or signals, no CR/LF translation either way.
// Speed, character size and parity stay as the BBS left them.
class RawTerminal {
 public:
  explicit RawTerminal(int fd) : fd_(fd) {
    if (tcgetattr(fd, &saved_) != 0) return;
    termios raw = saved_;
    fdio::MakeRaw(raw);
    active_ = tcsetattr(fd, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

class StdioChannel final : public Channel {
 public:
  StdioChannel(int in_fd, int out_fd)
      : Channel({.speaksTelnet = false, .foldsEnter = true}),
        in_(in_fd), out_(out_fd), in_is_socket_(fdio::IsSocket(in_fd)), out_is_socket_(fdio::IsSocket(out_fd)) {
    // A caller who hangs up mid-write must read as carrier loss, not kill us.
    signal(SIGPIPE, SIG_IGN);
    if (isatty(in_fd)) terminals_.push_back(std::make_unique<RawTerminal>(in_fd));
    if (isatty(out_fd) && !(isatty(in_fd) && SameTerminal(in_fd, out_fd)))
      terminals_.push_back(std::make_unique<RawTerminal>(out_fd));
    // In this order, so that the output's restores first and the input's,
    // when both are one open file, leaves the mode as the BBS gave it.
    if (!in_is_socket_) modes_.push_back(std::make_unique<fdio::NonBlocking>(in_fd));
    if (!out_is_socket_) modes_.push_back(std::make_unique<fdio::NonBlocking>(out_fd));
  }
  ~StdioChannel() override {
    FinishOutput();
    while (!modes_.empty()) modes_.pop_back();
    terminals_.clear();
  }

 protected:
  Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) override {
    return fdio::Read(in_, in_is_socket_, into, room, got);
  }
  Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) override {
    return fdio::Write(out_, out_is_socket_, from, size, put);
  }
  WaitHandle InputHandle() const override { return in_; }
  WaitHandle OutputHandle() const override { return out_; }

 private:
  int in_, out_;
  bool in_is_socket_, out_is_socket_;
  std::vector<std::unique_ptr<RawTerminal>> terminals_;
  std::vector<std::unique_ptr<fdio::NonBlocking>> modes_;
};

}  // namespace

std::unique_ptr<Channel> MakeStdioChannel(WaitHandle in, WaitHandle out) {
  const int in_fd = static_cast<int>(in), out_fd = static_cast<int>(out);
  // Standard error may be the same line: reports for the sysop stay off it.
  if (in_fd == STDIN_FILENO || out_fd == STDOUT_FILENO) MarkStandardStreamsAsCaller();
  return std::make_unique<StdioChannel>(in_fd, out_fd);
}

}  // namespace host
