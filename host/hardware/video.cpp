// host/hardware/video.cpp: the in-memory text screen.
#include "host/hardware/video.h"

#include <algorithm>
#include <cstring>

namespace host {

// Built once, on the first call, with every cell a blank in attribute 7; each call returns that
// one object.
Video& video() {
  static Video screen = [] {
    Video v;
    for (int i = 0; i < kVideoBytes; i += 2) {
      v.memory[i] = ' ';
      v.memory[i + 1] = 7;
    }
    return v;
  }();
  return screen;
}

// Rows are clamped into the screen, and top below bottom does nothing. memmove, since source and
// target overlap, shifts rows top+1..bottom up one: top 2, bottom 4 copies rows 3 and 4 onto 2 and
// 3, then blanks row 4.
void ScrollWindowUp(int top, int bottom, std::uint8_t fill_attribute) {
  top = std::clamp(top, 0, kScreenRows - 1);
  bottom = std::clamp(bottom, 0, kScreenRows - 1);
  if (top > bottom) return;
  auto& mem = video().memory;
  const int row_bytes = kScreenColumns * 2;
  std::memmove(&mem[top * row_bytes], &mem[(top + 1) * row_bytes],
               static_cast<std::size_t>((bottom - top) * row_bytes));
  for (int i = bottom * row_bytes; i < (bottom + 1) * row_bytes; i += 2) {
    mem[i] = ' ';
    mem[i + 1] = fill_attribute;
  }
}

void ClearVideo(std::uint8_t attribute) {
  auto& v = video();
  for (int i = 0; i < kVideoBytes; i += 2) {
    v.memory[i] = ' ';
    v.memory[i + 1] = attribute;
  }
  v.cursor.row = 0;
  v.cursor.column = 0;
}

}  // namespace host
