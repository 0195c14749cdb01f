// host/line/rlogin.h: the caller's bytes on an rlogin line, once the hello is
// past. The client sends its window's size whenever the server asked for it
// (the urgent byte 0x80) or the window changed: 0xFF 0xFF 's' 's', then rows,
// columns, x pixels and y pixels, each 16 bits, high byte first. Those twelve
// bytes are taken out wherever reads cut them; every other byte is the
// caller's, 0xFF included (rlogin has no escape byte, unlike telnet), though
// a 0xFF waits for the bytes after it, which tell whether a message begins.
// The game's bytes go out as they are.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct WindowSize {
  std::uint16_t rows = 0;
  std::uint16_t columns = 0;
  bool operator==(const WindowSize&) const = default;
};

class RloginCodec {
 public:
  // Bytes off the wire: the caller's are appended to data. A message split
  // between two calls is taken out as if it had come in one; bytes that
  // begin like one and then differ are the caller's, in their order.
  void Receive(std::string_view wire, std::string& data);
  // Whether Receive would hand wire on as it is: no message under way and
  // no 0xFF in wire.
  bool PassesAsIs(std::string_view wire) const {
    return held_ == 0 && wire.find(static_cast<char>(0xFF)) == std::string_view::npos;
  }
  // The size the client last sent; none before its first message.
  const std::optional<WindowSize>& windowSize() const { return size_; }

  static constexpr std::size_t kMessageBytes = 12;

 private:
  void Take(char byte, std::string& data);

  char message_[kMessageBytes] = {};
  std::size_t held_ = 0;  // bytes of a message under way
  std::optional<WindowSize> size_;
};

}  // namespace host
