// host/hardware/keyboard.cpp: the queue of keys waiting to be read.
#include "host/hardware/keyboard.h"

#include <deque>

#include "host/clock.h"
#include "host/wait.h"

namespace host::display {
void PumpKeys();  // host/posix/display.cpp: moves the terminal's keys into the queue
}

namespace host::keyboard {
namespace {

struct Entry {
  std::string key;          // empty: a pause
  std::int64_t pause_ms = 0;
};

class KeyQueue final : public WakeSource {
 public:
  KeyQueue() { AddWakeSource(this); }
  std::deque<Entry> entries;
  std::int64_t held_until = 0;  // a pause at the front ends then
  bool map_f8 = false;

  // Starts the pause at the front, if any, and drops finished ones.
  void Settle() {
    while (!entries.empty() && entries.front().key.empty()) {
      if (held_until == 0) held_until = NowMs() + entries.front().pause_ms;
      if (NowMs() < held_until) return;
      held_until = 0;
      entries.pop_front();
    }
  }
  bool HasPending() const override {
    return !entries.empty() && !entries.front().key.empty();
  }
  std::int64_t NextEventMs() const override {
    if (!entries.empty() && entries.front().key.empty())
      return held_until != 0 ? held_until : NowMs() + entries.front().pause_ms;
    return kNoDeadline;
  }
};

KeyQueue& queue() {
  static KeyQueue q;
  return q;
}

}  // namespace

std::string ReadKey() {
  display::PumpKeys();
  auto& q = queue();
  q.Settle();
  if (!q.HasPending()) return {};
  std::string key = std::move(q.entries.front().key);
  q.entries.pop_front();
  if (q.map_f8 && key == Extended(kF8)) key = "\x1b";
  return key;
}

bool KeyWaiting() {
  display::PumpKeys();
  queue().Settle();
  return queue().HasPending();
}

void MapF8ToEscape(bool on) { queue().map_f8 = on; }

void Push(std::string_view key) {
  if (!key.empty()) queue().entries.push_back({std::string(key), 0});
}

void Type(std::string_view characters) {
  for (char c : characters) queue().entries.push_back({std::string(1, c), 0});
}

void Pause(std::int64_t ms) { queue().entries.push_back({std::string(), ms}); }

void ClearQueue() {
  queue().entries.clear();
  queue().held_until = 0;
}

}  // namespace host::keyboard
