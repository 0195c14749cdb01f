// setup/field_editor.cpp: the one-field line editor and the yes/no question.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/hardware/keyboard.h"
#include "host/wait.h"
#include "pc/pc.h"
#include "setup/setup.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kCtrlY = 25;
constexpr int kEscape = 27;
constexpr int kBeepHz = 2000;
constexpr int kBeepTicks = 1;

// The next key; sleeps in the host while none is waiting.
std::string WaitForKey() {
  for (;;) {
    std::string key = host::keyboard::ReadKey();
    if (!key.empty()) return key;
    const std::int64_t before = host::NowMs();
    const host::Woke woke = host::WaitUntil(host::kNoDeadline);
    if (woke == host::Woke::Hangup) throw InputEnded{};
    // A virtual clock that a wait without end cannot move: nothing will come.
    if (woke == host::Woke::Deadline && host::clock::IsVirtual() && host::NowMs() == before &&
        !host::keyboard::KeyWaiting())
      throw InputEnded{};
  }
}

void Beep() { pc::SpeakerTone(kBeepHz, kBeepTicks); }

void ShowCursor(int row, int column, bool insert_mode, std::uint16_t start_shape) {
  const auto start_line = static_cast<std::uint8_t>(start_shape >> 8);
  const auto stop_line = static_cast<std::uint8_t>(start_shape & 0xFF);
  pc::PlaceCursor(row, column);
  pc::SetCursorShape(insert_mode ? 1 : start_line, stop_line);
  pc::CursorOn();
}

// Just after the last character that is not a blank; on the last character
// when there is no trailing blank; 0 for an all-blank text.
int EndPosition(const std::string& text) {
  const auto last = text.find_last_not_of(' ');
  if (last == std::string::npos) return 0;
  return static_cast<int>(std::min(last + 1, text.size() - 1));
}

void TypeCharacter(std::string& text, int& p, bool insert_mode, char c) {
  const int last = static_cast<int>(text.size()) - 1;
  if (insert_mode) {
    text.insert(text.begin() + p, c);
    text.pop_back();
  } else {
    text[static_cast<std::size_t>(p)] = c;
  }
  p = p == last ? 0 : p + 1;
}

// The text being edited, the cursor position in it and the typing mode.
struct Edit {
  std::string& text;
  int p = 0;
  bool insert_mode = false;
  int width() const { return static_cast<int>(text.size()); }
};

// One extended key; the exit code it sets, or 0 to go on editing.
int OnExtendedKey(Edit& e, std::uint8_t scan) {
  switch (scan) {
    case host::keyboard::kInsert:
      e.insert_mode = !e.insert_mode;
      return 0;
    case host::keyboard::kDelete:
      if (e.width() > 0) {
        e.text.erase(static_cast<std::size_t>(e.p), 1);
        e.text.push_back(' ');
      }
      return 0;
    case host::keyboard::kUp: return kEditUp;
    case host::keyboard::kDown: return kEditNext;
    case host::keyboard::kLeft: e.p = std::max(e.p - 1, 0); return 0;
    case host::keyboard::kRight: e.p = std::min(e.p + 1, std::max(e.width() - 1, 0)); return 0;
    case host::keyboard::kHome: e.p = 0; return 0;
    case host::keyboard::kEnd: e.p = EndPosition(e.text); return 0;
    case kNewSeasonKey: return kEditNewSeason;
    default: Beep(); return 0;
  }
}

// One character key; the exit code it sets, or 0 to go on editing.
int OnCharacter(Edit& e, std::uint8_t code, bool digits_only) {
  switch (code) {
    case kBackspace:
      if (e.p > 0) {
        e.text.erase(static_cast<std::size_t>(e.p - 1), 1);
        e.text.push_back(' ');
        --e.p;
      }
      return 0;
    case kEnter: return kEditNext;
    case kCtrlY:
      e.text.assign(e.text.size(), ' ');
      e.p = 0;
      return 0;
    case kEscape: return kEditEscape;
    default:
      if (code < 32 || e.width() == 0 || (digits_only && (code < '0' || code > '9'))) {
        Beep();
        return 0;
      }
      TypeCharacter(e.text, e.p, e.insert_mode, static_cast<char>(code));
      return 0;
  }
}

}  // namespace

int EditField(std::string& text, bool digits_only, std::uint16_t start_shape) {
  const pc::CursorState at = pc::ReadCursor();
  const int row = (at.position >> 8) + 1;
  const int column = (at.position & 0xFF) + 1;
  Edit edit{text};
  for (;;) {
    pc::CursorOff();
    pc::WriteAt(text, row, column, kEditAttribute);
    ShowCursor(row, column + edit.p, edit.insert_mode, start_shape);
    const std::string key = WaitForKey();
    const int exit_code = key.size() == 2 && key[0] == '\0'
                              ? OnExtendedKey(edit, static_cast<std::uint8_t>(key[1]))
                              : OnCharacter(edit, static_cast<std::uint8_t>(key[0]), digits_only);
    if (exit_code != 0) return exit_code;
  }
}

std::string AskYesNo() {
  for (;;) {
    const std::string key = WaitForKey();
    if (key.size() == 1 && std::string_view("YyNn").find(key[0]) != std::string_view::npos) {
      pc::WriteAtCursor(key, kFormAttribute, true);
      return key;
    }
  }
}
