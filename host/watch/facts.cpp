// host/watch/facts.cpp: what every system shares of the watch socket:
// which keys a watcher may type.
#include "host/hardware/keyboard.h"
#include "host/watch/watch.h"

namespace host::watch {

bool KeyAllowedFromWatcher(const std::string& key, Where where) {
  using namespace keyboard;
  const bool chatting = where == Where::Chat;
  if (key.size() == 2 && key[0] == '\0') {
    switch (static_cast<std::uint8_t>(key[1])) {
      case kF7: case kF9: case kF10: case kUp: case kDown: return true;
      case kF8: return chatting;
      default: return false;
    }
  }
  if (key.size() != 1 || !chatting) return false;
  const auto c = static_cast<std::uint8_t>(key[0]);
  return c >= ' ' || c == '\r' || c == '\b' || c == 0x1B;
}

}  // namespace host::watch
