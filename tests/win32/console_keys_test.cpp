// The Windows console's keys as the PC keyboard gives them: the same keys
// and scan codes the Linux display produces from a terminal's sequences.
#include "host/win32/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hardware/keyboard.h"

namespace {

using host::keyboard::Extended;

// Builds one console key record: a plain key-down with no modifier and a repeat count of 1 unless
// the case says otherwise. A release case passes false for down, and the repeat case passes 3.
KEY_EVENT_RECORD Key(WORD vk, wchar_t c, DWORD state = 0, bool down = true, WORD repeat = 1) {
  // Value-initialized, so every field not set below is zero, the scan code included. Only the
  // virtual key, the character, the state flags, down and repeat vary between cases.
  KEY_EVENT_RECORD r{};
  r.bKeyDown = down;
  r.wRepeatCount = repeat;
  r.wVirtualKeyCode = vk;
  r.uChar.UnicodeChar = c;
  r.dwControlKeyState = state;
  return r;
}

// Returns every key one console record turns into, in order. A record that gives nothing, such as
// a release or a lone Shift, yields an empty vector. A repeat count of 3 yields three entries.
std::vector<std::string> KeysOf(const KEY_EVENT_RECORD& record) {
  // Empties the shared keyboard queue first, so keys left over from an earlier case cannot be
  // counted against this one.
  host::keyboard::ClearQueue();
  host::display::PushConsoleKey(record);
  std::vector<std::string> keys;
  // ReadKey returns an empty string once the queue is empty, so the loop drains exactly what this
  // one record queued.
  for (std::string k = host::keyboard::ReadKey(); !k.empty(); k = host::keyboard::ReadKey()) keys.push_back(k);
  return keys;
}

TEST(Win32ConsoleKeys, EachKeyAsThePcGivesIt) {
  // Shorthands for the left-hand modifiers. The right Alt cases spell out RIGHT_ALT_PRESSED, and
  // the AltGr case combines it with LEFT_CTRL_PRESSED, so that case is not plain Alt.
  constexpr DWORD kShift = SHIFT_PRESSED, kCtrl = LEFT_CTRL_PRESSED, kAlt = LEFT_ALT_PRESSED,
                  kEnhanced = ENHANCED_KEY;
  // The text in what labels a failing case. Each entry of keys is one key as ReadKey gives it:
  // either the character's bytes or Extended applied to a scan code.
  struct Case {
    const char* what;
    KEY_EVENT_RECORD record;
    std::vector<std::string> keys;
  };
  // One row per console record, with the expected keys in the order they are read. The rows at the
  // end give no character, so the virtual key, Shift, Caps Lock, Ctrl and NumLock alone must
  // decide the result.
  const Case cases[] = {
      {"a letter", Key('A', L'a'), {"a"}},
      {"Enter", Key(VK_RETURN, L'\r'), {"\r"}},
      {"Ctrl-Enter's LF", Key(VK_RETURN, L'\n', kCtrl), {"\r"}},
      {"Ctrl-Backspace's DEL", Key(VK_BACK, 127, kCtrl), {"\b"}},
      {"Ctrl-C is a key", Key('C', 3, kCtrl), {"\x03"}},
      {"Esc", Key(VK_ESCAPE, 27), {"\x1b"}},
      {"a CP437 letter", Key(0, L'\u00e9'), {"\x82"}},
      {"a character CP437 lacks", Key(0, L'\u20ac'), {std::string(1, '?')}},
      {"F1", Key(VK_F1, 0), {Extended(59)}},
      {"F7", Key(VK_F7, 0), {Extended(host::keyboard::kF7)}},
      {"F10", Key(VK_F10, 0), {Extended(68)}},
      {"F12", Key(VK_F12, 0), {Extended(134)}},
      {"Shift-F1", Key(VK_F1, 0, kShift), {Extended(84)}},
      {"Ctrl-F2", Key(VK_F2, 0, kCtrl), {Extended(95)}},
      {"Alt-F10", Key(VK_F10, 0, kAlt), {Extended(113)}},
      {"Alt-F11", Key(VK_F11, 0, kAlt), {Extended(139)}},
      {"Up", Key(VK_UP, 0, kEnhanced), {Extended(host::keyboard::kUp)}},
      {"Shift-Down is Down", Key(VK_DOWN, 0, kEnhanced | kShift), {Extended(80)}},
      {"Ctrl-Left", Key(VK_LEFT, 0, kEnhanced | kCtrl), {Extended(115)}},
      {"Alt-Home", Key(VK_HOME, 0, kEnhanced | kAlt), {Extended(151)}},
      {"keypad End without NumLock", Key(VK_END, 0), {Extended(79)}},
      {"keypad 5 without NumLock", Key(VK_CLEAR, 0), {Extended(76)}},
      {"Delete", Key(VK_DELETE, 0, kEnhanced), {Extended(83)}},
      {"Page Down", Key(VK_NEXT, 0, kEnhanced), {Extended(81)}},
      {"keypad 4 with NumLock", Key(VK_NUMPAD4, L'4', NUMLOCK_ON), {"4"}},
      {"Alt-D: the shell", Key('D', L'd', kAlt), {Extended(host::keyboard::kAltD)}},
      {"Alt-Q", Key('Q', L'q', RIGHT_ALT_PRESSED), {Extended(16)}},
      {"Alt-1", Key('1', L'1', kAlt), {Extended(120)}},
      {"Alt-=", Key(VK_OEM_PLUS, L'=', kAlt), {Extended(131)}},
      {"Alt and a key with no Alt code", Key(VK_OEM_COMMA, L',', kAlt), {"\x1b", ","}},
      {"AltGr types its character", Key('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), {"@"}},
      {"Shift-Tab", Key(VK_TAB, L'\t', kShift), {Extended(15)}},
      {"Tab", Key(VK_TAB, L'\t'), {"\t"}},
      {"Ctrl-@, the NUL key", Key('2', 0, kCtrl | kShift), {Extended(3)}},
      {"a key the PC lacks", Key(VK_BROWSER_BACK, 0), {Extended(0)}},
      {"Shift alone", Key(VK_SHIFT, 0, kShift), {}},
      {"Ctrl alone", Key(VK_CONTROL, 0, kCtrl), {}},
      {"a release", Key('A', L'a', 0, false), {}},
      {"Alt and a keypad number, on release", Key(VK_MENU, L'\u00fc', 0, false), {"\x81"}},
      {"a held key repeats", Key('X', L'x', 0, true, 3), {"x", "x", "x"}},
      // Keys the console reports without their character (wine does so for
      // Esc): the PC gives them one all the same.
      {"Esc without a character", Key(VK_ESCAPE, 0), {"\x1b"}},
      {"Enter without a character", Key(VK_RETURN, 0), {"\r"}},
      {"Backspace without a character", Key(VK_BACK, 0), {"\b"}},
      {"Tab without a character", Key(VK_TAB, 0), {"\t"}},
      {"Shift-Tab without a character", Key(VK_TAB, 0, kShift), {Extended(15)}},
      {"a letter without a character", Key('Y', 0), {"y"}},
      {"a capital without a character", Key('Y', 0, kShift), {"Y"}},
      {"Caps Lock's capital without a character", Key('Y', 0, CAPSLOCK_ON), {"Y"}},
      {"Ctrl-Y without a character", Key('Y', 0, kCtrl), {"\x19"}},
      {"Alt-D without a character", Key('D', 0, kAlt), {Extended(host::keyboard::kAltD)}},
      {"a digit without a character", Key('7', 0), {"7"}},
      {"keypad 4 without a character", Key(VK_NUMPAD4, 0, NUMLOCK_ON), {"4"}},
      {"a blank without a character", Key(VK_SPACE, 0), {" "}},
      {"keypad End is still End", Key(VK_END, 0, NUMLOCK_ON), {Extended(79)}},
  };
  // EXPECT_EQ rather than ASSERT_EQ, so every row is checked even after one fails, and each
  // failure prints its case name.
  for (const auto& c : cases) EXPECT_EQ(KeysOf(c.record), c.keys) << c.what;
}

}  // namespace
