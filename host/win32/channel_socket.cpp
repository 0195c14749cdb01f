// host/win32/channel_socket.cpp: a caller on a connected socket that the BBS
// hands over (its handle on line 2 of DOOR32.SYS), speaking telnet, or that
// a door server hands over, speaking rlogin.
//
// A socket is waited on through an event: WSAEventSelect ties the socket's
// reads and its closing to the event, and makes the socket non-blocking while
// the visit runs. Each read clears the event first; Winsock sets it again for
// data still there, so the event is set exactly while there is something to
// read. At the end the socket goes back to blocking, as a BBS opens it.
//
// Its handle comes as `socket:N`, N the handle's value; a value that is not a socket is refused
// naming it. Room to write is `select()` (`WaitWritable`), an event for the other lines.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>

#include "host/line/channel.h"
#include "host/win32/handles.h"

namespace host {
namespace {

class SocketChannel final : public Channel {
 public:
  SocketChannel(SOCKET socket, WSAEVENT event, LineKind kind) : Channel(kind), socket_(socket), event_(event) {}
  ~SocketChannel() override {
    FinishOutput();  // the socket stays the BBS's
    WSAEventSelect(socket_, nullptr, 0);
    u_long blocking = 0;
    ioctlsocket(socket_, FIONBIO, &blocking);
    WSACloseEvent(event_);
  }

 protected:
  Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) override {
    got = 0;
    WSAResetEvent(event_);
    const int r = recv(socket_, reinterpret_cast<char*>(into), static_cast<int>(std::min<std::size_t>(room, 1 << 20)), 0);
    if (r > 0) {
      got = static_cast<std::size_t>(r);
      return Io::Some;
    }
    // 0: the caller closed the connection; an error other than "nothing
    // yet": a reset or a network gone.
    return r < 0 && WSAGetLastError() == WSAEWOULDBLOCK ? Io::Nothing : Io::Lost;
  }
  Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) override {
    put = 0;
    const int r = send(socket_, reinterpret_cast<const char*>(from), static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
    if (r > 0) {
      put = static_cast<std::size_t>(r);
      return Io::Some;
    }
    return r == 0 || WSAGetLastError() == WSAEWOULDBLOCK ? Io::Nothing : Io::Lost;
  }
  WaitHandle InputHandle() const override { return reinterpret_cast<WaitHandle>(event_); }
  // Room to write is select()'s answer for the socket itself (host/win32/wait.cpp).
  WaitHandle OutputHandle() const override { return static_cast<WaitHandle>(socket_); }

 private:
  SOCKET socket_;
  WSAEVENT event_;
};

std::unique_ptr<Channel> MakeSocketChannel(WaitHandle handle, LineKind kind, std::string& problem) {
  const std::string named = "handle " + std::to_string(handle);
  if (!win32::StartWinsock()) {
    problem = "Winsock cannot start, so " + named + " cannot be used";
    return nullptr;
  }
  const auto socket = static_cast<SOCKET>(handle);
  int type = 0;
  int size = sizeof type;
  if (handle == kNoHandle ||
      getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) != 0) {
    problem = named + " is not a socket (" + win32::ErrorText(static_cast<DWORD>(WSAGetLastError())) + ")";
    return nullptr;
  }
  if (type != SOCK_STREAM) {
    problem = named + " is not a connected socket";
    return nullptr;
  }
  WSAEVENT event = WSACreateEvent();
  if (event == WSA_INVALID_EVENT || WSAEventSelect(socket, event, FD_READ | FD_CLOSE) != 0) {
    problem = named + " cannot be waited on (" + win32::ErrorText(static_cast<DWORD>(WSAGetLastError())) + ")";
    if (event != WSA_INVALID_EVENT) WSACloseEvent(event);
    return nullptr;
  }
  return std::make_unique<SocketChannel>(socket, event, kind);
}

}  // namespace

std::unique_ptr<Channel> MakeTelnetChannel(WaitHandle handle, std::string& problem) {
  return MakeSocketChannel(handle, {.speaksTelnet = true, .foldsEnter = true}, problem);
}

std::unique_ptr<Channel> MakeRloginChannel(WaitHandle handle, std::string& problem) {
  return MakeSocketChannel(handle, {.foldsEnter = true, .speaksRlogin = true}, problem);
}

}  // namespace host
