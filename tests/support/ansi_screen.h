// tests/support/ansi_screen.h: a small model of the caller's ANSI terminal.
// Feed it the bytes a caller received and read back the cells: the CP437
// byte and the PC colour number of every position, and the cursor.
//
// Understood: ESC[r;cH and ESC[r;cf (missing numbers are 1), ESC[2J (clears
// and homes the cursor, as BBS terminals do), ESC[K, ESC[A/B/C/D with
// counts (clamped at the edges), ESC[s / ESC[u, SGR 0, 1, 5, 30-37, 40-47,
// backspace (moves left), CR, LF (scrolls at the bottom), form feed (clears),
// bell (counted), ESC[?2004h / ESC[?2004l (bracketed paste on and off, which
// show nothing). Text wraps at the right edge. Any other escape sequence is
// kept in unknownSequences so that a test can insist there are none.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class AnsiScreen {
 public:
  struct Cell {
    std::uint8_t ch = ' ';
    int color = 7;        // PC colour number: foreground, +8 when bold
    int background = 0;   // PC colour number of the background
    bool blink = false;
  };

  explicit AnsiScreen(int rows = 24, int columns = 80);

  void Feed(std::string_view bytes);
  // As most terminals of today (xterm, PuTTY): ESC[2J leaves the cursor.
  void KeepCursorOnClear() { homeOnClear_ = false; }

  // Rows and columns count from 1.
  const Cell& At(int row, int column) const;
  std::string Row(int row) const;  // the row's characters, trailing blanks kept
  int cursorRow() const { return row_ + 1; }
  int cursorColumn() const { return (column_ < columns_ ? column_ : columns_ - 1) + 1; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int bells() const { return bells_; }
  int currentColor() const { return Pc(foreground_, bold_); }
  const std::vector<std::string>& unknownSequences() const { return unknown_; }

 private:
  static int Pc(int ansi_color, bool bold);
  void Put(std::uint8_t ch);
  void LineFeed();
  void Clear();
  void RunSequence(char final, const std::string& params);

  int rows_, columns_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  int savedRow_ = 0, savedColumn_ = 0;
  int foreground_ = 7, background_ = 0;  // ANSI colour indexes 0..7
  bool bold_ = false, blink_ = false;
  bool homeOnClear_ = true;
  int bells_ = 0;
  std::vector<std::string> unknown_;
  // An escape sequence being read: 0 none, 1 after ESC, 2 after ESC [.
  int state_ = 0;
  std::string params_;
};

}  // namespace testing_support
