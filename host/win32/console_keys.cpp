// host/win32/console_keys.cpp: a console's key, as Windows names it, to the
// key the PC keyboard gives.
#include "host/win32/console_keys.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "host/line/cp437.h"
#include "host/hardware/keyboard.h"

namespace host::display {
namespace {

// The PC keyboard's scan code of a function key: F1 to F10, then F11 and F12,
// plain, with Shift, with Ctrl, with Alt.
std::uint8_t FunctionKeyScan(int n, int group) {
  static const std::uint8_t first_ten[] = {59, 84, 94, 104};
  static const std::uint8_t last_two[] = {133, 135, 137, 139};
  return static_cast<std::uint8_t>(n <= 10 ? first_ten[group] + n - 1 : last_two[group] + n - 11);
}

// The scan code of Alt and a key; 0 for keys without one.
std::uint8_t AltKeyScan(char c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890-="};
  static constexpr std::uint8_t kFirst[] = {16, 30, 44, 120};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 'a' - 'A');
  for (int row = 0; row < 4; ++row)
    if (const auto at = kRows[row].find(c); at != std::string_view::npos)
      return static_cast<std::uint8_t>(kFirst[row] + at);
  return 0;
}

// The cursor and editing keys: plain (and with Shift), with Ctrl, with Alt.
bool EditingKeyScan(WORD vk, bool ctrl, bool alt, std::uint8_t& scan) {
  struct Key {
    WORD vk;
    std::uint8_t plain, ctrl, alt;
  };
  static const Key keys[] = {
      {VK_UP, 72, 141, 152},   {VK_DOWN, 80, 145, 160}, {VK_LEFT, 75, 115, 155}, {VK_RIGHT, 77, 116, 157},
      {VK_HOME, 71, 119, 151}, {VK_END, 79, 117, 159},  {VK_PRIOR, 73, 132, 153}, {VK_NEXT, 81, 118, 161},
      {VK_INSERT, 82, 146, 162}, {VK_DELETE, 83, 147, 163}, {VK_CLEAR, 76, 143, 0},
  };
  for (const auto& key : keys) {
    if (key.vk != vk) continue;
    scan = ctrl ? key.ctrl : alt ? key.alt : key.plain;
    return true;
  }
  return false;
}

bool ModifierOnly(WORD vk) {
  switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LWIN: case VK_RWIN: case VK_CAPITAL:
    case VK_NUMLOCK: case VK_SCROLL: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL:
    case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
      return true;
    default:
      return false;
  }
}

// The character the PC gives a key that the console reported without one
// (wine reports Esc so, and may do the same for others): 0 when the PC gives
// it none either.
wchar_t CharacterOfKey(WORD vk, bool ctrl, bool alt, bool shift, bool caps) {
  switch (vk) {
    case VK_ESCAPE: return 27;
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_SPACE: return alt ? 0 : L' ';
    case VK_MULTIPLY: return L'*';
    case VK_ADD: return L'+';
    case VK_SUBTRACT: return L'-';
    case VK_DIVIDE: return L'/';
    case VK_DECIMAL: return L'.';
    default: break;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<wchar_t>(L'0' + (vk - VK_NUMPAD0));
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl && !alt) return static_cast<wchar_t>(vk - 'A' + 1);  // Ctrl-A is 1
    return static_cast<wchar_t>(shift != caps ? vk : vk - 'A' + 'a');
  }
  if (vk >= '0' && vk <= '9' && !ctrl && !shift) return static_cast<wchar_t>(vk);
  return 0;
}

void PushCharacter(wchar_t wc) {
  using namespace host::keyboard;
  char32_t c = static_cast<char32_t>(wc);
  if (c == '\n') c = '\r';
  if (c == 127) c = 8;
  Push(std::string(1, static_cast<char>(c < 0x80 ? c : UnicodeToCp437(c))));
}

}  // namespace

void PushConsoleKey(const KEY_EVENT_RECORD& key) {
  using namespace host::keyboard;
  const WORD vk = key.wVirtualKeyCode;
  if (!key.bKeyDown) {
    // The character typed as Alt and its number on the keypad.
    if (vk == VK_MENU && key.uChar.UnicodeChar != 0) PushCharacter(key.uChar.UnicodeChar);
    return;
  }
  const DWORD state = key.dwControlKeyState;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool caps = (state & CAPSLOCK_ON) != 0;
  const bool alt_gr = ctrl && alt && key.uChar.UnicodeChar != 0;  // AltGr types a character
  std::uint8_t editing_scan = 0;
  const bool editing = ((state & ENHANCED_KEY) != 0 || key.uChar.UnicodeChar == 0) &&
                       EditingKeyScan(vk, ctrl, alt, editing_scan);
  // A key the PC gives a character to is that character, also when the
  // console reported it without one (wine does so for Esc).
  const wchar_t wc = key.uChar.UnicodeChar != 0 ? key.uChar.UnicodeChar : CharacterOfKey(vk, ctrl, alt, shift, caps);
  if (ModifierOnly(vk)) return;
  for (WORD n = 0; n < std::max<WORD>(key.wRepeatCount, 1); ++n) {
    if (vk >= VK_F1 && vk <= VK_F12) {
      Push(Extended(FunctionKeyScan(vk - VK_F1 + 1, alt ? 3 : ctrl ? 2 : shift ? 1 : 0)));
    } else if (editing) {
      Push(Extended(editing_scan));
    } else if (alt && !alt_gr && wc != 0) {
      // Alt and a letter or digit is one key; any other, as a terminal sends
      // it, is ESC and the character.
      const char base = vk >= '0' && vk <= '9' ? static_cast<char>(vk)
                        : vk >= 'A' && vk <= 'Z' ? static_cast<char>(vk)
                        : vk == VK_OEM_MINUS     ? '-'
                        : vk == VK_OEM_PLUS      ? '='
                                                 : '\0';
      if (const std::uint8_t s = AltKeyScan(base); s != 0) {
        Push(Extended(s));
      } else {
        Push("\x1b");
        PushCharacter(wc);
      }
    } else if (wc == L'\t' && shift) {
      Push(Extended(15));
    } else if (ctrl && key.uChar.UnicodeChar == 0 && vk == '2') {
      Push(Extended(3));  // Ctrl-2 (Ctrl-@): the PC's NUL key
    } else if (wc != 0) {
      PushCharacter(wc);
    } else {
      Push(Extended(0));
    }
  }
}

}  // namespace host::display
