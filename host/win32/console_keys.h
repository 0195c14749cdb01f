// host/win32/console_keys.h: the keys of a Windows console as the PC
// keyboard gives them, as the Linux display gives them too: a character
// (CP437), or 0 and the scan code of an extended key (F-keys, cursor and
// editing keys with Shift, Ctrl or Alt; Alt and a letter or digit; Shift-Tab),
// 0 for a key the PC lacks. Modifiers alone are no key.
#pragma once
#include <winsock2.h>
#include <windows.h>

namespace host::display {

// Pushes what one key record stands for onto the keyboard queue (nothing for
// a release, but the character typed as Alt and its number on the keypad).
void PushConsoleKey(const KEY_EVENT_RECORD& key);

}  // namespace host::display
