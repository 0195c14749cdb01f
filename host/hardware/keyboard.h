// host/hardware/keyboard.h: the PC keyboard as the BIOS gives it: a read that does not
// wait and yields a character, or character 0 followed by the scan code of an
// extended key. Keys come from the attached terminal (host/display.h) and, in
// tests, from a script.
//
// On Linux:
//
// A queue of keys: a character, or 0 and a scan code; fed by the display or a test script.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace host::keyboard {

// Scan codes of the extended keys the program uses.
enum Scan : std::uint8_t {
  kAltD = 32, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68, kHome = 71, kUp = 72,
  kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kInsert = 82, kDelete = 83,
};

// "" when no key is waiting; otherwise one character, or "\0" + scan code
// (scan code 0 for a key the PC keyboard does not have).
std::string ReadKey();
// True when a key is waiting (without taking it).
bool KeyWaiting();

// The local F8 key then gives ESC (27) instead of its extended code.
void MapF8ToEscape(bool on);

// Two-character text of an extended key.
inline std::string Extended(std::uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Feeding keys: the terminal driver and tests both use these.
void Push(std::string_view key);          // one key as ReadKey would give it
void Type(std::string_view characters);   // each character is one key
void Pause(std::int64_t ms);              // the keys pushed after it arrive ms later
void ClearQueue();

}  // namespace host::keyboard
