// host/telnet.h: the telnet protocol between a caller's client and the game
// (libtelnet underneath). Option negotiation is answered, never started: the
// BBS negotiated when the caller connected. The game echoes and suppresses
// go-ahead (WILL ECHO, WILL SGA), binary is welcome both ways, every other
// option is refused. No IAC sequence reaches the game; its 0xFF bytes go out
// doubled.
#pragma once
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace host {

class TelnetCodec {
 public:
  TelnetCodec();
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // Bytes off the wire: the caller's data is appended to data, the answers
  // that must go back to the client to reply.
  void Receive(std::string_view wire, std::string& data, std::string& reply);
  // The game's bytes as they go on the wire.
  void Send(std::string_view data, std::string& wire);
  // Malformed sequences seen so far (a few bytes around each may be lost).
  int protocolErrors() const { return protocol_errors_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);

  telnet_t* telnet_ = nullptr;
  std::string* data_ = nullptr;  // where the event handler puts what it gets
  std::string* wire_ = nullptr;
  int protocol_errors_ = 0;
};

}  // namespace host
