// host/posix/channel_fd.cpp: descriptor I/O that never blocks.
#include "host/posix/channel_fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
}  // namespace host
