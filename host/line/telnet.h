// host/line/telnet.h: the telnet protocol between a caller's client and the game.
// Option negotiation is answered, never started: the BBS negotiated when the
// caller connected. The game echoes and suppresses go-ahead (WILL ECHO,
// WILL SGA), binary is welcome both ways, every other option is refused. A
// request that would not change an option's state gets no answer, so two
// ends can never bounce one back and forth. No IAC sequence reaches the game
// (Erase Character becomes a backspace, Are You There is answered, the rest
// is dropped); subnegotiations are skipped unread. CR NUL and CR LF pass as
// data: EnterFolding (enter_folding.h), the next stage of the way in, makes
// each kind of Enter one CR. The game's 0xFF bytes go out doubled.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class TelnetCodec {
 public:
  // Bytes off the wire: the caller's data is appended to data, the answers
  // that must go back to the client to reply. A sequence split between two
  // calls decodes as if it had come in one.
  void Receive(std::string_view wire, std::string& data, std::string& reply);
  // Whether Receive would hand wire on as data as it is, answering nothing:
  // no sequence is under way and wire holds no IAC.
  bool PassesAsIs(std::string_view wire) const {
    return state_ == State::Data && wire.find(static_cast<char>(0xFF)) == std::string_view::npos;
  }
  // The game's bytes as they go on the wire.
  void Send(std::string_view data, std::string& wire);
  // One of them: the serial driver sends a screen byte by byte.
  static void SendByte(char c, std::string& wire) {
    if (c == static_cast<char>(0xFF)) wire += c;  // doubled: data, not a command
    wire += c;
  }
  // Malformed sequences seen so far: a command inside a subnegotiation other
  // than its end, or a subnegotiation longer than any option of ours needs.
  int protocolErrors() const { return protocol_errors_; }

  // A subnegotiation is skipped for this many bytes at most; then the stream
  // is data again, so a client that lost its IAC SE does not silence the
  // caller for the rest of the visit.
  static constexpr std::size_t kMaxSubnegotiation = 16384;

 private:
  enum class State : std::uint8_t { Data, Iac, Will, Wont, Do, Dont, Sb, SbData, SbIac };

  // The byte after IAC, outside a subnegotiation.
  void Command(std::uint8_t command, std::string& data, std::string& reply);
  void Negotiate(State verb, std::uint8_t option, std::string& reply);

  State state_ = State::Data;
  std::size_t sb_length_ = 0;
  std::bitset<256> ours_;    // options enabled on our side (we WILL)
  std::bitset<256> theirs_;  // options enabled on the client's side (it WILL)
  int protocol_errors_ = 0;
};

}  // namespace host
