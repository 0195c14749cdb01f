// host/line/rlogin.cpp
#include "host/line/rlogin.h"

namespace host {
namespace {

constexpr char kMagic[] = {'\xFF', '\xFF', 's', 's'};
constexpr std::size_t kMagicBytes = sizeof kMagic;

std::uint16_t Word(const char* at) {
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(at[0]) << 8) | static_cast<std::uint8_t>(at[1]));
}

}  // namespace

void RloginCodec::Receive(std::string_view wire, std::string& data) {
  for (std::size_t i = 0; i < wire.size();) {
    if (held_ == 0) {
      // The caller's bytes up to the next 0xFF go on in one piece.
      const std::size_t mark = wire.find('\xFF', i);
      const std::size_t end = mark == std::string_view::npos ? wire.size() : mark;
      data.append(wire.substr(i, end - i));
      i = end;
      if (i == wire.size()) break;
    }
    Take(wire[i++], data);
  }
}

void RloginCodec::Take(char byte, std::string& data) {
  if (held_ < kMagicBytes && byte != kMagic[held_]) {
    if (held_ == 0) {
      data += byte;
      return;
    }
    // Not a message after all: its first byte is the caller's, and what
    // followed may itself begin one (0xFF 0xFF 0xFF 's' 's' ...).
    const std::string rest = std::string(message_ + 1, held_ - 1) + byte;
    data += message_[0];
    held_ = 0;
    for (const char c : rest) Take(c, data);
    return;
  }
  message_[held_++] = byte;
  if (held_ < kMessageBytes) return;
  size_ = WindowSize{Word(message_ + 4), Word(message_ + 6)};
  held_ = 0;
}

}  // namespace host
