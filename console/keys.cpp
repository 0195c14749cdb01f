// console/keys.cpp: the caller's keys as the game takes them. Terminals send
// cursor, editing and function keys as escape sequences, and a line may cut
// one between two reads; each is one key here, whole, so that no part of it
// types a bet or a command. The line below stays byte-transparent.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/leaving.h"
#include "host/clock.h"
#include "host/hardware/keyboard.h"
#include "host/wait.h"

namespace {

constexpr char kEsc = '\x1b';
// Longer than any key's sequence: a run of parameters beyond it is no key.
constexpr std::size_t kMaxSequence = 32;
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr std::string_view kPasteMarksOn = "\x1b[?2004h";
constexpr std::string_view kPasteMarksOff = "\x1b[?2004l";

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

enum class Scan { Key, NeedMore, Broken };
struct Found {
  Scan scan;
  std::size_t length;  // of the key, or of the broken start to drop
};

// A sequence of a fixed length: its first length - 1 bytes, then any byte
// but a control, which breaks it off.
Found FixedKey(std::string_view bytes, std::size_t length) {
  if (bytes.size() < length) return {Scan::NeedMore, 0};
  return IsControl(bytes[length - 1]) ? Found{Scan::Broken, length - 1} : Found{Scan::Key, length};
}

// The first key of bytes: a character; ESC alone (what follows it is a key of
// its own); a CSI sequence, ESC [ and parameter and intermediate bytes
// (0x20-0x3F) up to its final byte (0x40-0x7E); an SS3 sequence, ESC O and
// one byte; the Linux console's F1-F5, ESC [ [ and one byte (its second [
// would otherwise end a CSI sequence and leave the letter to type). A
// control character inside a sequence breaks it off: the start is dropped,
// the control is a key of its own.
Found FirstKey(std::string_view bytes) {
  if (bytes.empty()) return {Scan::NeedMore, 0};
  if (bytes[0] != kEsc) return {Scan::Key, 1};
  if (bytes.size() == 1) return {Scan::NeedMore, 0};
  if (bytes[1] == 'O') return FixedKey(bytes, 3);
  if (bytes[1] != '[') return {Scan::Key, 1};
  if (bytes.size() == 2) return {Scan::NeedMore, 0};
  if (bytes[2] == '[') return FixedKey(bytes, 4);
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) return {Scan::Key, i + 1};
    if (c < 0x20 || c > 0x3F) return {Scan::Broken, i};
    if (i + 1 == kMaxSequence) return {Scan::Broken, i + 1};
  }
  return {Scan::NeedMore, 0};
}

// A paste whose end mark was lost ends when the line has been quiet for the
// escape time, so that ENTER answers again.
void NoteByteArrived(ConsoleState::CallerKeys& keys) {
  if (keys.pasting && keys.quietSinceMs >= 0 && host::NowMs() - keys.quietSinceMs > keys.escapeTimeMs)
    keys.pasting = false;
  keys.quietSinceMs = -1;
}

// Backspace as most terminals of today send it is the game's own.
std::string AsTyped(std::string key) { return key == "\x7f" ? "\b" : key; }

}  // namespace

std::string TakeCallerKey(Door& door) {
  if (!Remote(door) || door.port == nullptr) return "";
  auto& keys = door.con.callerKeys;
  for (;;) {
    Found found = FirstKey(keys.bytes);
    if (found.scan == Scan::NeedMore) {
      if (!door.port->InputEmpty()) {
        std::string byte = door.port->Read(1);
        // A key typed, the common case: a byte with nothing held before it
        // and no paste under way is a whole key at once unless it is ESC,
        // and needs neither the held bytes nor the clock (outside a paste
        // NoteByteArrived reads none).
        if (keys.bytes.empty() && !keys.pasting && byte != "\x1b") {
          NoteByteArrived(keys);
          return AsTyped(std::move(byte));
        }
        keys.bytes += byte;
        NoteByteArrived(keys);
        keys.restDeadlineMs = host::NowMs() + keys.escapeTimeMs;
        continue;
      }
      if (keys.bytes.empty()) {
        if (keys.pasting && keys.quietSinceMs < 0) keys.quietSinceMs = host::NowMs();
        return "";
      }
      if (host::NowMs() < keys.restDeadlineMs) {
        // The sysop's key goes first; the wait for the rest goes on after it.
        if (host::keyboard::KeyWaiting()) return "";
        if (host::WaitUntil(keys.restDeadlineMs) != host::Woke::Hangup) continue;
      }
      // The rest never came: ESC alone is the Escape key; a sequence begun
      // was a key all the same, and is dropped whole.
      found = keys.bytes.size() == 1 ? Found{Scan::Key, 1} : Found{Scan::Broken, keys.bytes.size()};
    }
    const std::string key = keys.bytes.substr(0, found.length);
    keys.bytes.erase(0, found.length);
    if (found.scan == Scan::Broken) continue;
    if (key == kPasteStart || key == kPasteEnd) {
      keys.pasting = key == kPasteStart;
      continue;
    }
    // A paste types; only the caller's own ENTER answers.
    if (keys.pasting && key.size() == 1 && IsControl(key[0])) continue;
    return AsTyped(key);
  }
}

void AskForPasteMarks(Door& door) {
  auto& keys = door.con.callerKeys;
  if (!Remote(door) || door.port == nullptr || !door.con.ansiMode || keys.pasteMarksOn) return;
  keys.pasteMarksOn = true;
  SendRaw(door, kPasteMarksOn);
}

void StopPasteMarks(Door& door) {
  auto& keys = door.con.callerKeys;
  if (!keys.pasteMarksOn || door.port == nullptr) return;
  keys.pasteMarksOn = false;
  // Straight to the port: a line that fails here is already on its way out.
  door.port->WriteLast(kPasteMarksOff);
}
