// host/posix/channel_device.cpp: a real serial port with a modem on it. The BBS
// set the speed and format; we only take the line discipline out of the way
// and read and drive the real modem lines.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/line/channel.h"
#include "host/posix/channel_fd.h"
#include "host/clock.h"

namespace host {
namespace {

class SerialDeviceChannel final : public Channel {
 public:
  SerialDeviceChannel(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  ~SerialDeviceChannel() override {
    FinishOutput();
    // Back as the BBS left it, except that our close must not hang up.
    termios back = saved_;
    back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    tcsetattr(fd_, TCSANOW, &back);
    close(fd_);
  }

  bool HasModem() const override { return true; }

  // DCD can drop without a byte arriving: look at least twice a second.
  std::int64_t NextEventMs() const override { return NowMs() + 500; }

 protected:
  Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) override {
    return fdio::Read(fd_, false, into, room, got);  // opened non-blocking
  }
  Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) override {
    return fdio::Write(fd_, false, from, size, put);
  }
  ModemLines ReadLines() override {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return {};  // no modem lines: always ready
    return {(bits & TIOCM_CAR) != 0, (bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0,
            (bits & TIOCM_RNG) != 0};
  }
  void DriveLines(bool dtr, bool rts) override {
    int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (on != 0) ioctl(fd_, TIOCMBIS, &on);
    if (off != 0) ioctl(fd_, TIOCMBIC, &off);
  }
  WaitHandle InputHandle() const override { return fd_; }
  WaitHandle OutputHandle() const override { return fd_; }

 private:
  int fd_;
  termios saved_;
};

}  // namespace

std::unique_ptr<Channel> MakeSerialDeviceChannel(const std::string& path, std::string& problem) {
  // Our own open file description, non-blocking, so the BBS's stays as it is.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    problem = path + " is not a serial device";
    close(fd);
    return nullptr;
  }
  termios raw = saved;
  fdio::MakeRaw(raw);
  raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL);  // closing never hangs up the caller
  raw.c_cflag |= CREAD;
  tcsetattr(fd, TCSANOW, &raw);
  signal(SIGPIPE, SIG_IGN);
  return std::make_unique<SerialDeviceChannel>(fd, saved);
}

}  // namespace host
