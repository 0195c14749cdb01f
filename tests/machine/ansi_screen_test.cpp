// The caller's terminal model the screen tests read their cells from.
#include <gtest/gtest.h>

#include "support/ansi_screen.h"

using testing_support::AnsiScreen;

TEST(AnsiScreenModel, CursorMovesSaveRestoreAndClamping) {
  AnsiScreen s;
  // Traced: "ab" lands at row 5, columns 10 and 11; two columns back, "c" overwrites the "a";
  // three down gives "d" at 8,11; one up and four right gives "e" at 7,16; the position after it
  // is saved, "z" goes to 24,80, and the restore puts "f" at 7,17.
  s.Feed("\x1b[5;10Hab\x1b[2Dc\x1b[3Bd\x1b[A\x1b[4Ce\x1b[s\x1b[24;80Hz\x1b[uf");
  EXPECT_EQ(s.Row(5).substr(9, 2), "cb");
  EXPECT_EQ(s.At(8, 11).ch, 'd');
  EXPECT_EQ(s.At(7, 16).ch, 'e');
  EXPECT_EQ(s.At(7, 17).ch, 'f');
  EXPECT_EQ(s.At(24, 80).ch, 'z');
  // Moves past the 24 by 80 edge are clamped.
  s.Feed("\x1b[99;99H\x1b[B\x1b[C");
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.cursorColumn(), 80);
  s.Feed("\x1b[H\x1b[9A\x1b[9D");
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_TRUE(s.unknownSequences().empty());
}

TEST(AnsiScreenModel, ColoursMapToPcNumbers) {
  AnsiScreen s;
  // Bold yellow gives 14 and bold red 12; plain blue 34 gives 1, as does background 44.
  s.Feed("a\x1b[1;33;40mb\x1b[0;34;40mc\x1b[1;31mD\x1b[0mE\x1b[5;44mF");
  EXPECT_EQ(s.At(1, 1).color, 7);
  EXPECT_EQ(s.At(1, 2).color, 14);
  EXPECT_EQ(s.At(1, 3).color, 1);
  EXPECT_EQ(s.At(1, 4).color, 12);
  EXPECT_EQ(s.At(1, 5).color, 7);
  EXPECT_TRUE(s.At(1, 6).blink);
  EXPECT_EQ(s.At(1, 6).background, 1);
}

TEST(AnsiScreenModel, ControlCharactersWrapScrollAndClear) {
  AnsiScreen s(3, 5);
  // "fg" wraps to row 2, and two backspaces return to column 1, so "X" replaces the "f".
  s.Feed("abcdefg\b\bX\x07");
  EXPECT_EQ(s.Row(1), "abcde");
  EXPECT_EQ(s.Row(2), "Xg   ");  // wrapped, then two backspaces
  EXPECT_EQ(s.bells(), 1);
  // The second line feed at the bottom scrolls row 2 up into row 1.
  s.Feed("\rY\n\nlast");  // line feed keeps the column; the bottom line scrolls
  EXPECT_EQ(s.Row(1), "Yg   ");
  EXPECT_EQ(s.Row(3), " last");
  // The form feed clears the screen and homes the cursor, and byte 0xDB is stored as a single
  // cell.
  s.Feed("\f" "\xDB");
  EXPECT_EQ(s.Row(1), "\xDB    ");
  EXPECT_EQ(s.Row(3), "     ");
  s.Feed("\x1b[2J\x1b[?2004h\x1b[?2004l\x1b[7q");  // paste marks show nothing
  EXPECT_EQ(s.Row(1), "     ");
  // Only the unrecognised "q" sequence is logged, without its escape byte.
  ASSERT_EQ(s.unknownSequences().size(), 1u);
  EXPECT_EQ(s.unknownSequences()[0], "[7q");
}
