// host/posix/channel_fd.h: reading and writing a caller's descriptor without ever
// blocking, for the channels that sit on one.
//
// The POSIX lines: standard input/output (a terminal switched to raw for the visit and restored),
// an inherited telnet socket, a serial device (termios, the real DCD/CTS/RTS). A caller's
// descriptor that is not a socket is non-blocking for the visit and given back in the mode the BBS
// gave it, as the terminal settings are; sockets are read and written with MSG_DONTWAIT.
#pragma once
#include <cstddef>
#include <cstdint>

#include <termios.h>

#include "host/line/channel.h"

namespace host::fdio {

// A descriptor that is not a socket, switched to O_NONBLOCK for the visit and
// given back as it was, as the terminal settings are: the BBS shares it with
// us, and setting the mode once costs no call per read or write.
class NonBlocking {
 public:
  explicit NonBlocking(int fd);
  ~NonBlocking();
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int saved_ = -1;  // the flags as found; -1 when they were left alone
};

// What the descriptor holds now, up to room bytes; Lost at end of file or
// on an error. One call: a socket is read with recv(MSG_DONTWAIT), anything
// else must be non-blocking (NonBlocking, or opened so).
Channel::Io Read(int fd, bool is_socket, std::uint8_t* into, std::size_t room, std::size_t& got);
// One write of up to size bytes that takes what fits now; Lost when the
// reader is gone (EPIPE, a reset, a hung-up terminal). Sockets are written
// with send(MSG_DONTWAIT); anything else must be non-blocking.
Channel::Io Write(int fd, bool is_socket, const std::uint8_t* from, std::size_t size,
                  std::size_t& put);
bool IsSocket(int fd);
// A caller's terminal settings made raw: no echo, no line editing or
// signals, no CR/LF translation either way; speed and format untouched.
void MakeRaw(termios& settings);

}  // namespace host::fdio
