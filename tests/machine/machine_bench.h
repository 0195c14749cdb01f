// tests/machine/machine_bench.h: a door on a scripted caller line for the
// slot-machine tests, and a way to make the next spin come out as wanted.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/format.h"
#include "console/console.h"
#include "host/clock.h"
#include "machine/machine.h"
#include "pc/pc.h"
#include "support/ansi_screen.h"
#include "support/test_support.h"

namespace machine_test {

inline const std::string ESC = "\x1b";

// A caller who types chunks of bytes; a chunk's action runs just before its
// first byte is read (between two bets, so it can seed the next spin).
class ScriptPort final : public CallerPort {
 public:
  struct Chunk {
    std::string bytes;
    std::function<void()> before;
  };
  std::deque<Chunk> script;
  std::string sent;
  std::vector<std::string> writes;  // each non-empty write on its own

  void Write(std::string_view bytes) override {
    sent.append(bytes);
    if (!bytes.empty()) writes.emplace_back(bytes);
  }
  bool InputEmpty() override { return script.empty(); }
  std::string Read(int count) override {
    if (script.empty() || count < 1) return {};
    Chunk& chunk = script.front();
    if (chunk.before) std::exchange(chunk.before, nullptr)();
    std::string out(1, chunk.bytes[0]);
    chunk.bytes.erase(0, 1);
    if (chunk.bytes.empty()) script.pop_front();
    return out;
  }
  bool CarrierDetect() override { return true; }
  void Close() override {}
  int error() const override { return 0; }
};

enum class Mode { Color, MonoAnsi, Text, Reader };

struct Bench {
  testing_support::ScratchDirectory dir;
  ScriptPort port;
  std::unique_ptr<Door> owned = std::make_unique<Door>();
  Door& door = *owned;
  std::unique_ptr<Door> probe = std::make_unique<Door>();

  explicit Bench(Mode mode = Mode::Color, bool remote = true) {
    testing_support::ResetHost();
    door.visit.localMode = remote ? 0 : 1;
    door.visit.localScreenOn = 1;
    door.visit.callerName = "John Smith";
    door.visit.connectSpeed = remote ? "2400" : "Local";
    door.visit.portOpen = remote;
    door.visit.pageLength = "24";
    door.port = remote ? &port : nullptr;
    door.visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 60 * 60;
    door.header.superJackpot = 100000000;
    door.game.currentScore = 500000;
    door.game.generator.seed(20240601);
    SetSymbolNames(door);
    // The probe only draws: remote without a line, no screen, time to spare.
    SetSymbolNames(*probe);
    probe->visit.visitEnd = door.visit.visitEnd;
    SetTextMode(*probe);
    if (mode == Mode::Color) SetColorMode(door);
    if (mode == Mode::MonoAnsi) SetMonoAnsiMode(door);
    if (mode == Mode::Text) SetTextMode(door);
    if (mode == Mode::Reader) SetReaderMode(door);
  }

  // Types a chunk; before it is read, the action runs.
  void Type(std::string bytes, std::function<void()> before = nullptr) {
    port.script.push_back({std::move(bytes), std::move(before)});
  }

  // Seeds the generator so that the next spin, made within this clock tick,
  // shows the five symbols (0: any symbol on that reel).
  void SeedNextSpin(std::array<int, 5> wanted) {
    for (std::uint64_t seed = 1; seed < 5000000; ++seed) {
      probe->game.generator.seed(seed);
      bool match = true;
      for (int reel = 0; reel < 5 && match; ++reel) {
        const int symbol = SpinReel(*probe);  // no port, no screen: draws only
        match = wanted[reel] == 0 || wanted[reel] == symbol;
      }
      if (match) {
        door.game.generator.seed(seed);
        return;
      }
    }
    FAIL() << "no seed gives that spin";
  }
  std::function<void()> Next(std::array<int, 5> wanted) {
    return [this, wanted] { SeedNextSpin(wanted); };
  }
  std::function<void()> Loss() { return Next({kPlum, kOrange, 0, 0, kPlum}); }
  std::function<void()> Win2to1() { return Next({kCherry, kOrange, 0, 0, kOrange}); }
  std::function<void()> Jackpot() { return Next({kBar, kBar, kBar, kBar, kBar}); }

  // Plays the round; false (and a test failure) when the visit ended inside it.
  bool Play() {
    try {
      PlayRound(door);
    } catch (const DoorExit&) {
      ADD_FAILURE() << "the visit ended inside the round";
      return false;
    }
    return true;
  }

  testing_support::AnsiScreen CallerScreen() const {
    testing_support::AnsiScreen screen;
    screen.Feed(port.sent);
    return screen;
  }
};

inline int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace machine_test
