// Fuzzes the telnet layer: whatever a client sends, decoding must not crash,
// must not depend on where the reads split the stream, and what the game
// sends must come back unchanged through a second codec. Enter folding must
// leave no line feed for the game but a first one once the caller was reached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/line/enter_folding.h"
#include "host/line/telnet.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view wire(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = wire.empty() ? 0 : data[0] % (wire.size() + 1);

  std::string whole_data, whole_reply;
  host::TelnetCodec whole;
  whole.Receive(wire, whole_data, whole_reply);

  std::string split_data, split_reply;
  host::TelnetCodec pieces;
  pieces.Receive(wire.substr(0, split), split_data, split_reply);
  pieces.Receive(wire.substr(split), split_data, split_reply);
  // Malformed or not, the stream decodes the same however it is split.
  Require(split_data == whole_data);
  Require(split_reply == whole_reply);
  Require(pieces.protocolErrors() == whole.protocolErrors());

  // The game's bytes (here: the fuzz input itself) survive the wire.
  std::string sent;
  whole.Send(wire, sent);
  std::string back, reply;
  host::TelnetCodec receiver;
  receiver.Receive(sent, back, reply);
  Require(back == wire);
  Require(reply.empty());

  host::EnterFolding fold;
  std::string folded;
  fold.Fold(whole_data.substr(0, split), folded);
  fold.Fold(whole_data.substr(std::min(split, whole_data.size())), folded);
  Require(folded.find('\n') == std::string::npos);
  // Once the caller was sent something, an LF that comes first of all stays
  // one, for the console to judge; no other does.
  host::EnterFolding reached;
  reached.CallerReached();
  std::string after;
  reached.Fold(whole_data.substr(0, split), after);
  reached.Fold(whole_data.substr(std::min(split, whole_data.size())), after);
  Require(after.find('\n', 1) == std::string::npos);
  Require(after.empty() || after[0] != '\n' || whole_data[0] == '\n');
  return 0;
}
