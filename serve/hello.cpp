// serve/hello.cpp: reading and splitting the rlogin hello.
#include "serve/hello.h"

#include <charconv>

namespace serve {
namespace {

// A C0 control, DEL, or a C1 control written as UTF-8 (a terminal that
// reads UTF-8 takes U+009B as CSI): none has a place in a name.
std::string_view::size_type ControlAt(std::string_view text) {
  // The scan works on bytes and returns the offset where the control starts. For "Rick\xC2\x9B" it
  // returns 4, and a lone 0xC2 as the last byte is not flagged.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return i;
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return i;
    }
  }
  return std::string_view::npos;
}

// Only ASCII letters, digits, '-' and '_' are accepted; any byte above 0x7F fails.
bool IsTagCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// Setting Refused ends Feed's loop, so no later byte is taken as part of the hello.
void HelloReader::Refuse(std::string text) {
  state_ = State::Refused;
  problem_ = std::move(text);
}

// Bytes are taken one at a time so that Feed can stop in the middle of its input. For
// "\0a\0b\0c\0rest" it returns 7, and the caller consumes only those 7 bytes, leaving "rest"
// unread.
std::size_t HelloReader::Feed(std::string_view bytes) {
  std::size_t used = 0;
  while (state_ == State::Reading && used < bytes.size()) {
    const char c = bytes[used++];
    // The very first byte must be the opening NUL; anything else refuses at once, after using just
    // that one byte.
    if (field_ < 0) {
      if (c != '\0') {
        Refuse("This server speaks rlogin: the connection did not open with its hello.");
        return used;
      }
      field_ = 0;
      continue;
    }
    // field_ runs 0, 1, 2 to choose the client user, the server user and then the terminal.
    std::string& field = field_ == 0 ? hello_.clientUser : field_ == 1 ? hello_.serverUser : hello_.terminal;
    if (c == '\0') {
      fieldBytes_ = 0;
      if (++field_ == 3) state_ = State::Done;
      continue;
    }
    // fieldBytes_ restarts at each NUL, so the 65th byte of any one field refuses. A full hello
    // therefore never passes kMostHelloBytes = 1 + 3 * 65 = 196 bytes.
    if (++fieldBytes_ > kMostFieldBytes) {
      Refuse("The rlogin hello is longer than this server takes.");
      return used;
    }
    field += c;
  }
  return used;
}

ServedName SplitServerUser(std::string_view server_user) {
  ServedName name;
  const auto close = server_user.find(']');
  // Only the first ']' closes the tag, so "[NBBS]R]ick" gives tag NBBS and alias "R]ick".
  if (server_user.empty() || server_user[0] != '[' || close == std::string_view::npos) {
    name.problem = "The user name must be the board's tag in brackets and the caller's alias: [TAG]Alias.";
    return name;
  }
  name.tag = std::string(server_user.substr(1, close - 1));
  name.alias = std::string(server_user.substr(close + 1));
  // The length is checked before the characters. Both checks give the same message, so a caller
  // cannot tell which one failed.
  if (name.tag.empty() || name.tag.size() > 8) {
    name.problem = "A board's tag is 1 to 8 letters or digits.";
    return name;
  }
  for (const char c : name.tag) {
    if (!IsTagCharacter(c)) {
      name.problem = "A board's tag is 1 to 8 letters or digits.";
      return name;
    }
  }
  // Blanks at either end would make two players of one.
  const auto first = name.alias.find_first_not_of(' ');
  // Only spaces are trimmed, so "  Rick " becomes "Rick". A tab at either end stays and is then
  // refused by ControlAt.
  name.alias = first == std::string::npos ? "" : name.alias.substr(first, name.alias.find_last_not_of(' ') - first + 1);
  if (name.alias.empty()) {
    name.problem = "The caller's alias is missing after the board's tag.";
  } else if (name.alias.size() > kMostAliasBytes) {
    name.problem = "The caller's alias is longer than " + std::to_string(kMostAliasBytes) + " characters.";
  } else if (ControlAt(name.alias) != std::string_view::npos) {
    name.problem = "The caller's alias holds a control character.";
  }
  return name;
}

TerminalField SplitTerminal(std::string_view field) {
  TerminalField split;
  const auto slash = field.find('/');
  // When there is no slash, substr(0, npos) keeps the whole field as the terminal name.
  split.terminal = std::string(field.substr(0, slash));
  if (slash != std::string_view::npos) {
    const auto digits = field.substr(slash + 1);
    std::uint32_t speed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), speed);
    // The conversion must succeed and use every character. "38400" gives 38400, while "38400bps",
    // an empty speed, or a number too large for 32 bits leaves the speed at 0.
    if (error == std::errc{} && end == digits.data() + digits.size()) split.speed = speed;
  }
  // A terminal name only ever names a terminal; anything else in it is dropped.
  if (ControlAt(split.terminal) != std::string_view::npos) split.terminal.clear();
  return split;
}

// The backslash itself is escaped as \x5c, so every backslash in the output starts an escape. For
// example, "a\tb" becomes "a\x09b".
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace serve
