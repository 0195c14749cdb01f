// host/posix/channel_fd.cpp: descriptor I/O that never blocks, and the choice
// of line from the environment.
#include "host/posix/channel_fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "host/system.h"

namespace host {

namespace fdio {

void MakeRaw(termios& settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF | IUCLC | IMAXBEL);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

NonBlocking::NonBlocking(int fd) : fd_(fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return;
  if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) saved_ = flags;
}

NonBlocking::~NonBlocking() {
  if (saved_ >= 0) fcntl(fd_, F_SETFL, saved_);
}

Channel::Io Read(int fd, bool is_socket, std::uint8_t* into, std::size_t room, std::size_t& got) {
  got = 0;
  ssize_t r;
  do r = is_socket ? recv(fd, into, room, MSG_DONTWAIT) : read(fd, into, room);
  while (r < 0 && errno == EINTR);
  if (r > 0) {
    got = static_cast<std::size_t>(r);
    return Channel::Io::Some;
  }
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Channel::Io::Nothing;
  return Channel::Io::Lost;  // end of file, EIO of a hung-up terminal, a reset
}

Channel::Io Write(int fd, bool is_socket, const std::uint8_t* from, std::size_t size,
                  std::size_t& put) {
  put = 0;
  ssize_t r;
  do r = is_socket ? send(fd, from, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(fd, from, size);
  while (r < 0 && errno == EINTR);
  if (r >= 0) {
    put = static_cast<std::size_t>(r);
    return r > 0 ? Channel::Io::Some : Channel::Io::Nothing;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK) return Channel::Io::Nothing;
  return Channel::Io::Lost;
}

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace fdio

std::string LineOfDoor32Handle(double /*comm_type*/, double handle) {
  if (handle >= 3 && handle <= std::numeric_limits<int>::max() && handle == std::trunc(handle) &&
      IsOpenSocket(static_cast<int>(handle)))
    return "socket:" + std::to_string(static_cast<int>(handle));
  return "stdio";
}

BbsDevLineChoice LineOfBbsDevComm(const std::string& comm_type, const std::string& number) {
  BbsDevLineChoice choice;
  if (comm_type == "stdio") {
    choice.line = "stdio";
  } else if (comm_type == "socket" || comm_type == "serial") {
    // The line takes descriptors below 65536.
    if (number.empty() || number.size() > 5 || std::stol(number) > 65535) {
      choice.problem = "descriptor " + number + " is out of range";
      choice.numberWrong = true;
    } else {
      choice.line = (comm_type == "socket" ? "socket:" : "/dev/fd/") + number;
    }
  } else if (comm_type == "winserial") {
    choice.problem = "winserial is a Windows COM port handle; here a serial line is handed over as serial, a descriptor";
  } else {
    choice.problem = comm_type + " is not a line this system can take (stdio, socket or serial)";
  }
  return choice;
}

std::string SerialDeviceOfPort(int port_number) { return "/dev/ttyS" + std::to_string(port_number - 1); }

bool StandardInputIsSocketOrPty() {
  struct stat st {};
  if (fstat(STDIN_FILENO, &st) != 0) return false;
  if (S_ISSOCK(st.st_mode)) return true;
  if (!S_ISCHR(st.st_mode) || !isatty(STDIN_FILENO)) return false;
  // Pseudo-terminal slaves: the Unix 98 majors 136 to 143, and the old BSD 3.
  const unsigned int kind = major(st.st_rdev);
  return (kind >= 136 && kind <= 143) || kind == 3;
}

std::unique_ptr<Channel> OpenChannel(const std::string& choice, std::string& problem) {
  if (choice == "stdio") return MakeStdioChannel(STDIN_FILENO, STDOUT_FILENO);
  if (choice.rfind("socket:", 0) == 0) {
    const std::string number = choice.substr(7);
    char* end = nullptr;
    const long fd = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || fd < 0 || fd > 65535) {
      problem = "'" + choice + "' names no descriptor";
      return nullptr;
    }
    return MakeTelnetChannel(static_cast<int>(fd), problem);
  }
  if (choice.empty()) {
    problem = "no line named";
    return nullptr;
  }
  return MakeSerialDeviceChannel(choice, problem);
}

}  // namespace host
