// The local screen on a Windows console: the cells as the console holds them
// afterwards, the cursor, and its keys waking a wait. It needs a console: on
// Windows the one it runs in, under wine a pseudo-terminal (tests/CMakeLists.txt
// starts it so).
#include "host/line/channel.h"
#include "host/clock.h"
#include "host/line/cp437.h"
#include "host/display.h"
#include "host/hardware/keyboard.h"
#include "host/system.h"
#include "host/hardware/video.h"
#include "host/wait.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kPatienceMs = 20000;
constexpr std::int64_t kQuietMs = 200;

HANDLE Console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

class Win32Display : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = Console(L"CONOUT$");
    in_ = Console(L"CONIN$");
    DWORD mode = 0;
    if (out_ == INVALID_HANDLE_VALUE || !GetConsoleMode(out_, &mode))
      GTEST_SKIP() << "no console here: run on a console, or under wine on a pseudo-terminal";
    FlushConsoleInputBuffer(in_);
    host::ClearVideo(0x07);
    host::keyboard::ClearQueue();
    ASSERT_TRUE(host::display::AttachToDevice("CON"));
  }
  void TearDown() override {
    host::display::Detach();
    if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
    if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
  }
  COORD Origin() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    return {info.srWindow.Left, info.srWindow.Top};
  }
  CHAR_INFO CellAt(int row, int column) const {
    CHAR_INFO cell{};
    const COORD o = Origin();
    SMALL_RECT area{static_cast<SHORT>(o.X + column), static_cast<SHORT>(o.Y + row), static_cast<SHORT>(o.X + column),
                    static_cast<SHORT>(o.Y + row)};
    ReadConsoleOutputW(out_, &cell, COORD{1, 1}, COORD{0, 0}, &area);
    return cell;
  }
  void PutCell(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
    auto& m = host::video().memory;
    m[(row * host::kScreenColumns + column) * 2] = ch;
    m[(row * host::kScreenColumns + column) * 2 + 1] = attribute;
  }
  void TypeRecord(const INPUT_RECORD& record) {
    DWORD written = 0;
    WriteConsoleInputW(in_, &record, 1, &written);
  }

  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE in_ = INVALID_HANDLE_VALUE;
};

TEST_F(Win32Display, CellsShowAsCp437GlyphsInThePcAttributes) {
  struct Cell {
    int row, column;
    std::uint8_t ch, attribute;
    WORD shown;  // the console's attribute
  };
  const Cell cells[] = {
      {0, 0, 0xC9, 0x1F, 0x1F},   // double corner, bright white on blue
      {0, 79, 0xBB, 0x4E, 0x4E},  // the last column
      {12, 40, 0xDB, 0x0C, 0x0C}, // full block, bright red
      {24, 0, 0x9C, 0x70, 0x70},  // pound sign, black on white, the last row
      {24, 79, 0x03, 0x8E, 0x0E}, // heart; blink cannot show and must not brighten the background
      {5, 5, 0xE1, 0x07, 0x07},   // sharp s
  };
  for (const auto& c : cells) PutCell(c.row, c.column, c.ch, c.attribute);
  host::display::Refresh();
  for (const auto& c : cells) {
    const CHAR_INFO shown = CellAt(c.row, c.column);
    EXPECT_EQ(shown.Char.UnicodeChar, static_cast<WCHAR>(host::Cp437ToUnicode(c.ch))) << c.row << "," << c.column;
    EXPECT_EQ(shown.Attributes & 0xFF, c.shown) << c.row << "," << c.column;
  }
  EXPECT_EQ(CellAt(3, 3).Char.UnicodeChar, L' ');
}

TEST_F(Win32Display, OnlyChangedCellsAreWritten) {
  PutCell(2, 2, 'A', 0x07);
  host::display::Refresh();
  // Something else writes on the console where the game's cell is unchanged.
  CHAR_INFO other{};
  other.Char.UnicodeChar = L'#';
  other.Attributes = 0x07;
  const COORD o = Origin();
  SMALL_RECT area{static_cast<SHORT>(o.X + 2), static_cast<SHORT>(o.Y + 2), static_cast<SHORT>(o.X + 2),
                  static_cast<SHORT>(o.Y + 2)};
  WriteConsoleOutputW(out_, &other, COORD{1, 1}, COORD{0, 0}, &area);
  PutCell(9, 9, 'B', 0x07);
  host::display::Refresh();
  EXPECT_EQ(CellAt(9, 9).Char.UnicodeChar, L'B');
  EXPECT_EQ(CellAt(2, 2).Char.UnicodeChar, L'#');  // left alone
}

TEST_F(Win32Display, TheCursorFollowsTheVideoCursor) {
  auto& cursor = host::video().cursor;
  cursor.row = 7;
  cursor.column = 33;
  cursor.start = 6;
  host::display::Refresh();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out_, &info);
  const COORD o = Origin();
  EXPECT_EQ(info.dwCursorPosition.X, o.X + 33);
  EXPECT_EQ(info.dwCursorPosition.Y, o.Y + 7);
  CONSOLE_CURSOR_INFO shape{};
  GetConsoleCursorInfo(out_, &shape);
  EXPECT_TRUE(shape.bVisible);
  cursor.start = 0x20;  // hidden
  host::display::Refresh();
  GetConsoleCursorInfo(out_, &shape);
  EXPECT_FALSE(shape.bVisible);
}

// A key wakes the wait and arrives as its scan code; a record that is no key
// (focus) is taken too, so the next wait sleeps instead of waking at once.
TEST_F(Win32Display, KeysWakeTheWaitAndOtherRecordsDoNotKeepItAwake) {
  EXPECT_EQ(host::WaitUntil(host::NowMs() + kQuietMs), host::Woke::Deadline);
  INPUT_RECORD key{};
  key.EventType = KEY_EVENT;
  key.Event.KeyEvent.bKeyDown = TRUE;
  key.Event.KeyEvent.wRepeatCount = 1;
  key.Event.KeyEvent.wVirtualKeyCode = VK_F7;
  TypeRecord(key);
  ASSERT_EQ(host::WaitUntil(host::NowMs() + kPatienceMs), host::Woke::Input);
  EXPECT_EQ(host::keyboard::ReadKey(), host::keyboard::Extended(host::keyboard::kF7));
  EXPECT_EQ(host::keyboard::ReadKey(), "");

  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  focus.Event.FocusEvent.bSetFocus = TRUE;
  TypeRecord(focus);
  ASSERT_EQ(host::WaitUntil(host::NowMs() + kPatienceMs), host::Woke::Input);
  EXPECT_EQ(host::WaitUntil(host::NowMs() + kQuietMs), host::Woke::Deadline);
  EXPECT_EQ(host::keyboard::ReadKey(), "");
}

// The sysop's shell (%COMSPEC%) gets the console's input, is waited for, and
// the picture comes back after it.
TEST_F(Win32Display, TheShellRunsOnTheConsoleAndThePictureComesBack) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring shell = std::wstring(system) + L"\\cmd.exe";
  SetEnvironmentVariableW(L"COMSPEC", shell.c_str());
  PutCell(0, 0, 'Q', 0x1E);
  host::display::Refresh();
  for (wchar_t c : std::wstring(L"exit\r")) {
    INPUT_RECORD key{};
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent.bKeyDown = TRUE;
    key.Event.KeyEvent.wRepeatCount = 1;
    key.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : static_cast<WORD>(towupper(c));
    key.Event.KeyEvent.uChar.UnicodeChar = c;
    TypeRecord(key);
  }
  host::RunCommandShell();  // ends when the shell has read "exit"
  // The shell echoed what it read, below the picture: it had the keys before
  // the program took the console back.
  std::wstring below;
  for (int row = host::kScreenRows; row < host::kScreenRows + 10; ++row)
    for (int column = 0; column < host::kScreenColumns; ++column) below += CellAt(row, column).Char.UnicodeChar;
  EXPECT_NE(below.find(L">exit"), std::wstring::npos);
  EXPECT_TRUE(host::display::Attached());
  const CHAR_INFO cell = CellAt(0, 0);
  EXPECT_EQ(cell.Char.UnicodeChar, L'Q');
  EXPECT_EQ(cell.Attributes & 0xFF, 0x1E);
}

// An error on a cleared screen (the missing score file of a local game): the
// message on row 1 is still in the window once the program has let the
// console go, with the cursor below it; a window of 25 rows does not scroll.
TEST_F(Win32Display, AMessageAtTheTopStaysInSightWhenTheProgramEnds) {
  const std::string message = "Error: JACKPOTR.SCO file not found on 12-15-2026 at 10:00:00";
  for (std::size_t i = 0; i < message.size(); ++i) PutCell(0, static_cast<int>(i), message[i], 0x07);
  host::video().cursor = host::Cursor{1, 0};
  host::display::Refresh();
  host::display::Detach();
  std::wstring row;
  for (std::size_t i = 0; i < message.size(); ++i) row += CellAt(0, static_cast<int>(i)).Char.UnicodeChar;
  EXPECT_EQ(row, std::wstring(message.begin(), message.end()));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out_, &info);
  EXPECT_EQ(info.dwCursorPosition.Y, Origin().Y + 1);
  EXPECT_EQ(info.dwCursorPosition.X, Origin().X);
}

// The caller on the console (a DOOR32.SYS handle of -1): a burst longer
// than one write, with a colour sequence across the point where it is split,
// still colours the letter after it. A console that is given a sequence cut
// in two loses it (wine's does).
TEST_F(Win32Display, ABurstToACallerOnTheConsoleCutsNoSequence) {
  host::display::Detach();  // the console is the caller's alone now
  const HANDLE in = Console(L"CONIN$");
  const HANDLE out = Console(L"CONOUT$");
  std::string burst;
  while (burst.size() + 3 <= host::Channel::kBurstBytes - 2) burst += "\x1b[H";  // the cut falls after "\x1b["
  ASSERT_EQ(burst.size(), host::Channel::kBurstBytes - 2);
  burst += "\x1b[1;31mX\x1b[0m";
  {
    auto line = host::MakeStdioChannel(reinterpret_cast<host::WaitHandle>(in), reinterpret_cast<host::WaitHandle>(out));
    for (const char c : burst) line->SendByte(static_cast<std::uint8_t>(c));
    host::FlushAll();
  }
  const CHAR_INFO cell = CellAt(0, 0);
  // Wine's console keeps the sequences as text and passes them on to its
  // terminal as they were written; tests/CMakeLists.txt looks there.
  if (cell.Char.UnicodeChar == L'\x1b') GTEST_SKIP() << "a console that passes sequences on to a terminal";
  EXPECT_EQ(cell.Char.UnicodeChar, L'X');
  EXPECT_EQ(cell.Attributes & 0xFF, 0x0C);  // bright red on black
  EXPECT_NE(CellAt(0, 1).Char.UnicodeChar, L'm');
  CloseHandle(in);
  CloseHandle(out);
}

}  // namespace
