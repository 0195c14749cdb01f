// host/win32/display.cpp: the video buffer on a Windows console, and its keys
// as PC scan codes. Cells are written as they are (CP437 as Unicode, the PC
// attribute as the console's, which has the same bit order: blue, green, red,
// intensity, then the background), into the top left of the console's window,
// only those that changed. Keys come from ReadConsoleInputW, where Windows
// names the key itself, so no escape sequences are involved.
//
// The console through `WriteConsoleOutputW`: CP437 as Unicode and the PC attribute as the console's
// (the same bits; blink cannot show), only the changed span of each row, at the top left of the
// console's window; at the end the cursor goes below what the picture shows, so only a picture that
// reaches the window's last row scrolls it (an error on a cleared screen stays in sight); keys from
// `ReadConsoleInputW` by virtual key, each to the PC scan code the Linux display gives (F-keys,
// cursor and editing keys with Shift, Ctrl, Alt; Alt and a letter or digit; a key the PC lacks is
// scan code 0), and a key the PC gives a character to (Esc, Enter, a letter) is that character also
// when the console reports none, as wine does for Esc. A window under 80 x 25 shows the same line
// as on Linux. `JACKPOTR_CONSOLE=CON` shows a caller's visit on the process's console.
#include "host/display.h"

#include <io.h>
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "host/line/cp437.h"
#include "host/hardware/keyboard.h"
#include "host/hardware/video.h"
#include "host/wait.h"
#include "host/win32/console_keys.h"

namespace host::display {
namespace {

class Console final : public WakeSource {
 public:
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  bool owned = false;  // opened here (CONIN$, CONOUT$): closed here
  bool attached = false;
  bool suspended = false;
  bool hangupOnLoss = false;
  bool valid = false;  // shown[] matches the console
  DWORD savedInputMode = 0;
  CONSOLE_CURSOR_INFO savedCursor{};
  COORD origin{0, 0};  // the window's top left in the buffer
  int columns = 0, rows = 0;
  std::array<std::uint8_t, kVideoBytes> shown{};
  int shownRow = -1, shownColumn = -1, shownVisibility = -1;
  std::string tooSmallHint;

  WaitHandle Handle() const override {
    return attached && !suspended ? reinterpret_cast<WaitHandle>(in) : kNoHandle;
  }
  void Flush() override { Refresh(); }
  // The handle stays set while records wait: take them now, whoever reads keys.
  void OnReady() override { PumpKeys(); }
  void PumpKeys();
};

Console& console() {
  static Console c;
  return c;
}

// The window's size and place; a change means drawing everything again.
void ReadWindow(Console& c) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(c.out, &info)) return;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const COORD origin{info.srWindow.Left, info.srWindow.Top};
  if (columns != c.columns || rows != c.rows || origin.X != c.origin.X || origin.Y != c.origin.Y) c.valid = false;
  c.columns = columns;
  c.rows = rows;
  c.origin = origin;
}

// The PC's attribute as the console's: the same bits, but bit 7 (blink) would
// be a bright background there, and a console cannot blink.
WORD ConsoleAttribute(std::uint8_t attribute) { return static_cast<WORD>(attribute & 0x7F); }

bool SetUp(Console& c) {
  DWORD mode = 0;
  if (!GetConsoleMode(c.in, &c.savedInputMode) || !GetConsoleMode(c.out, &mode)) return false;
  // Keys one by one, Ctrl-C among them; no echo; size changes reported.
  SetConsoleMode(c.in, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  GetConsoleCursorInfo(c.out, &c.savedCursor);
  return true;
}

void GiveBack(Console& c) {
  SetConsoleMode(c.in, c.savedInputMode);
  SetConsoleCursorInfo(c.out, &c.savedCursor);
}

// The last row of the picture that shows something (a character or a
// background); -1 when it is all blank.
int LastShownRow() {
  const auto& memory = video().memory;
  for (int row = kScreenRows - 1; row >= 0; --row)
    for (int column = 0; column < kScreenColumns; ++column) {
      const int i = (row * kScreenColumns + column) * 2;
      if ((memory[i] != ' ' && memory[i] != 0) || (memory[i + 1] & 0x70) != 0) return row;
    }
  return -1;
}

// The cursor on row below (from 0) of the picture, where the next program's
// output (the shell's, the command prompt's) goes; a row beyond the window
// scrolls it by one line.
void CursorToRow(Console& c, int below) {
  const int last = std::min(c.rows > 0 ? c.rows : kScreenRows, kScreenRows + 1) - 1;
  if (below <= last) {
    SetConsoleCursorPosition(c.out, COORD{c.origin.X, static_cast<SHORT>(c.origin.Y + below)});
    return;
  }
  SetConsoleCursorPosition(c.out, COORD{c.origin.X, static_cast<SHORT>(c.origin.Y + last)});
  DWORD written = 0;
  WriteConsoleW(c.out, L"\r\n", 2, &written, nullptr);
}

// Below the whole picture: the sysop's shell starts there, and the picture
// comes back after it.
void CursorBelowPicture(Console& c) { CursorToRow(c, kScreenRows); }

// At the end, below what the picture shows: only a picture that reaches the
// window's last row makes it scroll, so a message near the top (an error
// shown on a cleared screen) stays in sight.
void CursorBelowWhatIsShown(Console& c) { CursorToRow(c, std::max(LastShownRow() + 1, video().cursor.row)); }

}  // namespace

void Console::PumpKeys() {
  if (!attached || suspended) return;
  INPUT_RECORD records[64];
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(in, &waiting)) {
      // The console is gone: nothing more is drawn or read there.
      RemoveWakeSource(this);
      suspended = true;
      if (hangupOnLoss) RaiseHangup();
      return;
    }
    if (waiting == 0) return;
    DWORD read = 0;
    if (!ReadConsoleInputW(in, records, std::min<DWORD>(waiting, 64), &read) || read == 0) return;
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType == KEY_EVENT) PushConsoleKey(records[i].Event.KeyEvent);
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) ReadWindow(*this);
    }
  }
}

// Called by the keyboard before it looks at its queue.
void PumpKeys() { console().PumpKeys(); }

bool Attach(int in_fd, int out_fd) {
  auto& c = console();
  if (c.attached) return true;
  const auto in = reinterpret_cast<HANDLE>(_get_osfhandle(in_fd));
  const auto out = reinterpret_cast<HANDLE>(_get_osfhandle(out_fd));
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) return false;
  c.in = in;
  c.out = out;
  if (!SetUp(c)) return false;
  c.owned = false;
  c.attached = true;
  c.valid = false;
  ReadWindow(c);
  AddWakeSource(&c);
  return true;
}

bool AttachToStandardStreams() {
  const bool attached = Attach(0, 1);
  console().hangupOnLoss = attached;
  return attached;
}

int TerminalInputFd() { return console().attached ? 0 : -1; }
int TerminalOutputFd() { return console().attached ? 1 : -1; }

// "CON" (or CONIN$ / CONOUT$): this process's console, whatever its standard
// streams are.
bool AttachToDevice(const std::string& path) {
  auto& c = console();
  if (c.attached) return true;
  if (path != "CON" && path != "CONIN$" && path != "CONOUT$") return false;
  const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  c.in = in;
  c.out = out;
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !SetUp(c)) {
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    return false;
  }
  c.owned = true;
  c.attached = true;
  c.valid = false;
  ReadWindow(c);
  AddWakeSource(&c);
  return true;
}

void Detach() {
  auto& c = console();
  if (!c.attached) return;
  if (!c.suspended) {
    Refresh();
    GiveBack(c);
    CursorBelowWhatIsShown(c);  // the picture stays, as a DOS program leaves it
  }
  RemoveWakeSource(&c);
  if (c.owned) {
    CloseHandle(c.in);
    CloseHandle(c.out);
  }
  c = Console{};
}

bool Attached() { return console().attached; }
bool HasColors() { return true; }  // every Windows console has the sixteen

void SetTooSmallHint(const std::string& hint) {
  console().tooSmallHint = hint;
  console().valid = false;
}

bool TooSmall() {
  const auto& c = console();
  return c.attached && !c.suspended && (c.rows < kScreenRows || c.columns < kScreenColumns);
}

namespace {

void WriteLine(Console& c, int row, const std::string& text) {
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(c.columns));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].Char.UnicodeChar = i < text.size() ? static_cast<WCHAR>(static_cast<unsigned char>(text[i])) : L' ';
    cells[i].Attributes = 0x07;
  }
  SMALL_RECT area{c.origin.X, static_cast<SHORT>(c.origin.Y + row), static_cast<SHORT>(c.origin.X + c.columns - 1),
                  static_cast<SHORT>(c.origin.Y + row)};
  WriteConsoleOutputW(c.out, cells.data(), COORD{static_cast<SHORT>(c.columns), 1}, COORD{0, 0}, &area);
}

void ShowTooSmall(Console& c) {
  for (int row = 0; row < c.rows; ++row) WriteLine(c, row, "");
  WriteLine(c, 0, "Jackpotter! needs an 80 x 25 window; this one is " + std::to_string(c.columns) + " x " +
                      std::to_string(c.rows) + ".");
  if (!c.tooSmallHint.empty() && c.rows > 1) WriteLine(c, 1, c.tooSmallHint);
  CONSOLE_CURSOR_INFO hidden{25, FALSE};
  SetConsoleCursorInfo(c.out, &hidden);
  c.valid = false;
  c.shownVisibility = -1;
}

}  // namespace

void Refresh() {
  auto& c = console();
  if (!c.attached || c.suspended) return;
  ReadWindow(c);
  if (TooSmall()) return ShowTooSmall(c);
  const auto& v = video();
  CHAR_INFO cells[kScreenColumns];
  for (int row = 0; row < kScreenRows; ++row) {
    // One write per row, from its first changed cell to its last.
    int first = kScreenColumns, last = -1;
    for (int column = 0; column < kScreenColumns; ++column) {
      const int i = (row * kScreenColumns + column) * 2;
      if (c.valid && c.shown[i] == v.memory[i] && c.shown[i + 1] == v.memory[i + 1]) continue;
      first = std::min(first, column);
      last = column;
    }
    if (last < 0) continue;
    for (int column = first; column <= last; ++column) {
      const int i = (row * kScreenColumns + column) * 2;
      cells[column - first].Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(v.memory[i]));
      cells[column - first].Attributes = ConsoleAttribute(v.memory[i + 1]);
      c.shown[i] = v.memory[i];
      c.shown[i + 1] = v.memory[i + 1];
    }
    SMALL_RECT area{static_cast<SHORT>(c.origin.X + first), static_cast<SHORT>(c.origin.Y + row),
                    static_cast<SHORT>(c.origin.X + last), static_cast<SHORT>(c.origin.Y + row)};
    WriteConsoleOutputW(c.out, cells, COORD{static_cast<SHORT>(last - first + 1), 1}, COORD{0, 0}, &area);
  }
  const int visibility = v.cursor.hidden() ? 0 : (v.cursor.start <= 1 ? 2 : 1);
  const int row = std::min(v.cursor.row, kScreenRows - 1);
  const int column = std::min(v.cursor.column, kScreenColumns - 1);
  if (!c.valid || visibility != c.shownVisibility) {
    CONSOLE_CURSOR_INFO info{visibility == 2 ? 100u : 25u, visibility != 0};
    SetConsoleCursorInfo(c.out, &info);
    c.shownVisibility = visibility;
  }
  if (!c.valid || row != c.shownRow || column != c.shownColumn) {
    SetConsoleCursorPosition(c.out, COORD{static_cast<SHORT>(c.origin.X + column), static_cast<SHORT>(c.origin.Y + row)});
    c.shownRow = row;
    c.shownColumn = column;
  }
  c.valid = true;
}

void Suspend() {
  auto& c = console();
  if (!c.attached || c.suspended) return;
  Refresh();
  GiveBack(c);
  CursorBelowPicture(c);
  c.suspended = true;
}

void Resume() {
  auto& c = console();
  if (!c.attached || !c.suspended) return;
  c.suspended = false;
  SetUp(c);
  FlushConsoleInputBuffer(c.in);  // what was typed for the shell is the shell's
  c.valid = false;
  Refresh();
}

// The console's own bell: BEL written with processed output (the console's
// default; the picture itself is written as cells). MessageBeep would sound
// the same and costs the program USER32 and all it loads at every start.
void Bell() {
  auto& c = console();
  if (!c.attached || c.suspended) return;
  DWORD written = 0;
  WriteConsoleW(c.out, L"\a", 1, &written, nullptr);
}

}  // namespace host::display
