// host/posix/channel_socket.cpp: a caller on a connected socket that the BBS hands
// over, speaking telnet, or that a door server hands over, speaking rlogin.
#include "host/line/channel.h"
#include "host/posix/channel_fd.h"

namespace host {
namespace {

class SocketChannel final : public Channel {
 public:
  SocketChannel(int fd, LineKind kind) : Channel(kind), fd_(fd) {}
  ~SocketChannel() override { FinishOutput(); }  // the socket stays the BBS's

 protected:
  Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) override {
    return fdio::Read(fd_, true, into, room, got);
  }
  Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) override {
    return fdio::Write(fd_, true, from, size, put);
  }
  WaitHandle InputHandle() const override { return fd_; }
  WaitHandle OutputHandle() const override { return fd_; }

 private:
  int fd_;
};

std::unique_ptr<Channel> MakeSocketChannel(WaitHandle socket, LineKind kind, std::string& problem) {
  const int socket_fd = static_cast<int>(socket);
  if (!fdio::IsSocket(socket_fd)) {
    problem = "descriptor " + std::to_string(socket_fd) + " is not a connected socket";
    return nullptr;
  }
  // Its sends carry MSG_NOSIGNAL: a closed line is an error, never SIGPIPE.
  return std::make_unique<SocketChannel>(socket_fd, kind);
}

}  // namespace

std::unique_ptr<Channel> MakeTelnetChannel(WaitHandle socket, std::string& problem) {
  return MakeSocketChannel(socket, {.speaksTelnet = true, .foldsEnter = true}, problem);
}

std::unique_ptr<Channel> MakeRloginChannel(WaitHandle socket, std::string& problem) {
  return MakeSocketChannel(socket, {.foldsEnter = true, .speaksRlogin = true}, problem);
}

}  // namespace host
