// tests/win32/socket_pair.h: a connected pair of loopback sockets, the
// caller's end and the end a BBS hands the door, with small buffers so that
// a caller who stops reading fills them soon.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstddef>
#include <string>

namespace win32_test {

// Long enough for a loaded machine; a pass never waits for it.
constexpr int kReceivePatienceMs = 20000;

struct SocketPair {
  SOCKET caller = INVALID_SOCKET;  // the test's end
  SOCKET door = INVALID_SOCKET;    // the end the BBS hands over

  SocketPair() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      closesocket(listener);
      return;
    }
    caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Small buffers: a caller who stops reading fills them soon.
    const int small = 8192;
    setsockopt(caller, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof small);
    if (connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      door = accept(listener, nullptr, nullptr);
    setsockopt(door, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small);
    closesocket(listener);
    DWORD limit = static_cast<DWORD>(kReceivePatienceMs);  // a read that would hang fails instead
    setsockopt(caller, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  }
  ~SocketPair() {
    if (caller != INVALID_SOCKET) closesocket(caller);
    if (door != INVALID_SOCKET) closesocket(door);
  }
  bool ok() const { return caller != INVALID_SOCKET && door != INVALID_SOCKET; }
  void CallerSends(const std::string& bytes) const { send(caller, bytes.data(), static_cast<int>(bytes.size()), 0); }
  // What the caller receives until it holds want bytes (or the line ends).
  std::string CallerReceives(std::size_t want) const {
    std::string got;
    char buffer[4096];
    while (got.size() < want) {
      const int n = recv(caller, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};

}  // namespace win32_test
