// Fuzzes the watch protocol from both ends: whatever a watcher or a visit
// sends, framing must not crash or depend on where reads split the stream;
// a screen update either applies whole or leaves the screen untouched, and
// the update the visit would send for the result turns the old screen into
// the new one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/watch/protocol.h"

namespace {

using namespace host::watch;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<Message> Frame(std::size_t limit, std::string_view wire, std::size_t split, std::string& error) {
  Decoder d(limit);
  std::vector<Message> out;
  d.Feed(wire.substr(0, split));
  while (auto m = d.Next()) out.push_back(*m);
  d.Feed(wire.substr(split));
  while (auto m = d.Next()) out.push_back(*m);
  error = d.error();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view wire(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = data[0] % (wire.size() + 1);
  for (const std::size_t limit : {kMaxWatcherPayload, kMaxPayload}) {
    std::string whole_error, split_error;
    const auto whole = Frame(limit, wire, wire.size(), whole_error);
    const auto pieces = Frame(limit, wire, split, split_error);
    Require(whole.size() == pieces.size() && whole_error == split_error);
    ScreenCopy screen;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      Require(whole[i].payload == pieces[i].payload && whole[i].payload.size() <= limit);
      if (auto status = DecodeStatus(whole[i].payload)) Require(DecodeStatus(EncodeStatus(*status)) == status);
      const ScreenCopy before = screen;
      if (!ApplyScreenUpdate(whole[i].payload, screen)) {
        Require(screen == before);
        continue;
      }
      ScreenCopy rebuilt = before;
      const std::string update = EncodeScreenUpdate(before, screen, false);
      Require(update.empty() ? before == screen : ApplyScreenUpdate(update, rebuilt) && rebuilt == screen);
    }
  }
  return 0;
}
