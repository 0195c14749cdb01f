// host/line/telnet.cpp: the telnet state machine, one byte at a time, holding
// nothing of a sequence but its state, so a read may end anywhere.
#include "host/line/telnet.h"

#include <algorithm>

namespace host {
namespace {

constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                       kEraseCharacter = 247, kAreYouThere = 246, kSe = 240;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;

// What we do ourselves: echo (the client must not), character at a time,
// and screens that use all 256 codes.
bool WeWill(std::uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}
// What the client may do: not echo, which is ours.
bool TheyMay(std::uint8_t option) { return option == kSuppressGoAhead || option == kBinary; }

void Answer(std::string& reply, std::uint8_t verb, std::uint8_t option) {
  reply += static_cast<char>(kIac);
  reply += static_cast<char>(verb);
  reply += static_cast<char>(option);
}

}  // namespace

void TelnetCodec::Receive(std::string_view wire, std::string& data, std::string& reply) {
  for (std::size_t i = 0; i < wire.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(wire[i]);
    switch (state_) {
      case State::Data: {
        // The caller's bytes in one piece up to the next IAC.
        const std::size_t end = std::min(wire.find(static_cast<char>(kIac), i), wire.size());
        data.append(wire.substr(i, end - i));
        i = end;
        if (end < wire.size()) state_ = State::Iac;
        break;
      }
      case State::Iac:
        Command(byte, data, reply);
        break;
      case State::Will:
      case State::Wont:
      case State::Do:
      case State::Dont:
        Negotiate(state_, byte, reply);
        state_ = State::Data;
        break;
      case State::Sb:  // the option's byte; what follows is skipped
        sb_length_ = 0;
        state_ = State::SbData;
        break;
      case State::SbData:
        if (byte == kIac) {
          state_ = State::SbIac;
        } else if (++sb_length_ > kMaxSubnegotiation) {
          ++protocol_errors_;  // this byte is lost, what follows is data
          state_ = State::Data;
        }
        break;
      case State::SbIac:
        if (byte == kSe) {
          state_ = State::Data;
        } else if (byte == kIac) {  // an escaped 0xFF of the subnegotiation
          if (++sb_length_ > kMaxSubnegotiation) {
            ++protocol_errors_;
            state_ = State::Data;
          } else {
            state_ = State::SbData;
          }
        } else {  // the subnegotiation ends unfinished; the command counts
          ++protocol_errors_;
          Command(byte, data, reply);
        }
        break;
    }
  }
}

void TelnetCodec::Command(std::uint8_t command, std::string& data, std::string& reply) {
  state_ = State::Data;
  switch (command) {
    case kIac:
      data += static_cast<char>(kIac);
      break;
    case kWill:
      state_ = State::Will;
      break;
    case kWont:
      state_ = State::Wont;
      break;
    case kDo:
      state_ = State::Do;
      break;
    case kDont:
      state_ = State::Dont;
      break;
    case kSb:
      state_ = State::Sb;
      break;
    case kEraseCharacter:
      data += '\b';  // the caller's backspace
      break;
    case kAreYouThere:
      reply += "\r\n[Yes]\r\n";
      break;
    default:  // NOP, Data Mark, Break, Go Ahead and the like mean nothing to a door
      break;
  }
}

// Only a change of state is answered: a refusal of what is off, an
// agreement to turn on what we allow, or the confirmation that it is off.
void TelnetCodec::Negotiate(State verb, std::uint8_t option, std::string& reply) {
  switch (verb) {
    case State::Will:
      if (theirs_[option]) break;
      theirs_[option] = TheyMay(option);
      Answer(reply, theirs_[option] ? kDo : kDont, option);
      break;
    case State::Wont:
      if (!theirs_[option]) break;
      theirs_[option] = false;
      Answer(reply, kDont, option);
      break;
    case State::Do:
      if (ours_[option]) break;
      ours_[option] = WeWill(option);
      Answer(reply, ours_[option] ? kWill : kWont, option);
      break;
    case State::Dont:
      if (!ours_[option]) break;
      ours_[option] = false;
      Answer(reply, kWont, option);
      break;
    default:
      break;
  }
}

void TelnetCodec::Send(std::string_view data, std::string& wire) {
  wire.reserve(wire.size() + data.size());
  for (char c : data) SendByte(c, wire);
}

}  // namespace host
