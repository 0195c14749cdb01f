// host/hardware/video.h: the PC text screen as the code above sees it: 80 x 25 cells of
// (CP437 byte, attribute) in one 4000-byte buffer, and the hardware cursor.
//
// On Linux:
//
// 80 x 25 cells of (CP437 byte, attribute) and a cursor, in memory.
#pragma once
#include <array>
#include <cstdint>

namespace host {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kVideoBytes = kScreenColumns * kScreenRows * 2;

struct Cursor {
  int row = 0;               // from 0
  int column = 0;            // from 0
  std::uint8_t start = 6;    // scan lines; bit 5 of start hides the cursor
  std::uint8_t end = 7;
  bool hidden() const { return (start & 0x20) != 0; }
};

struct Video {
  std::array<std::uint8_t, kVideoBytes> memory{};
  Cursor cursor;
};

// The one screen of this process.
Video& video();

// BIOS scroll-up of one line inside the window rows top..bottom (from 0), all
// columns; the freed line is filled with blanks in fill_attribute.
void ScrollWindowUp(int top, int bottom, std::uint8_t fill_attribute);

// Blank every cell in the attribute; cursor to the top left.
void ClearVideo(std::uint8_t attribute);

}  // namespace host
