// Screen and system primitives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/clock.h"
#include "host/files.h"
#include "host/hardware/video.h"
#include "pc/pc.h"
#include "support/test_support.h"

using namespace testing_support;

TEST(Primitives, WriteAtCursorBackspaceAndStay) {
  ResetHost();
  // PlaceCursor takes one-based row and column.
  pc::PlaceCursor(5, 10);
  pc::WriteAtCursor("ab\b", 0x1E, true);
  EXPECT_EQ(ScreenRow(5).substr(9, 3), "a  ");
  EXPECT_EQ(AttributeAt(5, 11), 0x1E);  // the erased cell takes the attribute
  // The packed position holds the zero-based row in the high byte and the zero-based column in the
  // low byte. Starting at row 5, column 10, 'a' lands in zero-based column 9 and 'b' in 10, and
  // the backspace returns to 10 and blanks it.
  EXPECT_EQ(pc::ReadCursor().position, (4 << 8) | 10);
}

TEST(Primitives, LineEndOnRow23ScrollsTheWindowOnly) {
  ResetHost();
  pc::WriteAt("status", 24, 1, 0x70);
  pc::WriteAt("bar", 25, 1, 0x70);
  pc::WriteAt("top", 1, 1, 7);
  pc::PlaceCursor(23, 1);
  // This write ends with a line end. Rows 1 to 23 scroll up one, so "last" moves to row 22 and row
  // 23 is left blank. The status rows 24 and 25 stay where they are, and the cursor ends at column
  // 0 of zero-based row 22.
  pc::WriteAtCursor("last", 7, false);
  EXPECT_EQ(ScreenRow(22).substr(0, 4), "last");
  EXPECT_EQ(ScreenRow(23), std::string(80, ' '));
  EXPECT_EQ(ScreenRow(24).substr(0, 6), "status");
  EXPECT_EQ(ScreenRow(25).substr(0, 3), "bar");
  EXPECT_EQ(pc::ReadCursor().position, 22 << 8);
}

TEST(Primitives, WritersNeverLeaveTheScreen) {
  ResetHost();
  // Only columns 70 to 80 of row 25 take characters; the rest are dropped.
  pc::WriteAt(std::string(300, 'x'), 25, 70, 7);  // runs off the end
  pc::WriteAt("y", 0, 0, 7);                      // before the start
  pc::WriteAt("z", 200, 200, 7);
  pc::PlaceCursor(1, 1);
  pc::WriteAtCursor("\b\b\b", 7, true);
  pc::PlaceCursor(25, 80);
  // Of 5000 characters written from the last cell, only column 80 changes, and row 25 keeps its
  // x's.
  pc::WriteAtCursor(std::string(5000, 'w'), 7, false);
  EXPECT_EQ(ScreenRow(25).substr(69, 10), std::string(10, 'x'));
  EXPECT_EQ(ScreenRow(25)[79], 'w');
}

TEST(Primitives, CursorShapes) {
  ResetHost();
  pc::SetCursorShape(6, 7);
  pc::CursorOff();
  // The shape packs start line << 8 | end line. CursorOff sets bit 0x20 in the start byte, and
  // CursorOn clears it again.
  EXPECT_EQ(pc::ReadCursor().shape, ((6 | 0x20) << 8) | 7);
  pc::CursorOn();
  EXPECT_EQ(pc::ReadCursor().shape, (6 << 8) | 7);
}

TEST(Primitives, ProperCaseAndTimeToSeconds) {
  struct Case { const char* in; const char* out; };
  // Each letter after a non-letter is raised and all others are lowered. Blanks, hyphens,
  // apostrophes and digits all count as non-letters, so "MCDONALD" becomes "Mcdonald" and "r2d2"
  // becomes "R2D2".
  for (Case c : {Case{"JOHN SMITH", "John Smith"}, {"mary-ann o'neil", "Mary-Ann O'Neil"},
                 {"JOHN MCDONALD", "John Mcdonald"}, {"o'brien", "O'Brien"}, {"r2d2 x", "R2D2 X"}}) {
    std::string text = c.in;
    pc::ProperCase(text);
    EXPECT_EQ(text, c.out);
  }
  EXPECT_EQ(pc::TimeToSeconds("00:00:00"), 0);
  // 12*3600 + 30*60 + 15 = 45015.
  EXPECT_EQ(pc::TimeToSeconds("12:30:15"), 45015);
  EXPECT_EQ(pc::TimeToSeconds("23:59:59"), 86399);
}

TEST(Primitives, DelaysAndTones) {
  ResetHost();
  const auto start = host::NowMs();
  // Zero or negative counts return at once without moving the clock.
  pc::DelayTicks(0);
  pc::DelayTicks(-3);
  pc::SpeakerTone(36, 10);  // too low: no sound and no wait
  EXPECT_EQ(host::NowMs(), start);
  pc::DelayTicks(2);  // between one and two ticks
  EXPECT_GT(host::NowMs() - start, 0);
  EXPECT_LE(host::NowMs() - start, 110);
  const auto before_tone = host::NowMs();
  pc::SpeakerTone(800, 2);
  // A two-tick tone stays within the same 110 ms bound as the delay.
  EXPECT_LE(host::NowMs() - before_tone, 110);
}

TEST(Primitives, FilesAreFoundWhateverTheirCase) {
  ScratchDirectory dir;
  WriteFile("JackPotr.sco", "x");
  ::mkdir("Bulls", 0755);
  WriteFile("Bulls/Board.Scr", "y");
  // Name matching ignores case and accepts wildcards, backslash separators and absolute paths.
  EXPECT_TRUE(pc::FileExists("JACKPOTR.SCO"));
  EXPECT_TRUE(pc::FileExists("jackpotr.SCO"));
  EXPECT_TRUE(pc::FileExists("*.SCO"));
  EXPECT_TRUE(pc::FileExists(dir.path() + "/BULLS/BOARD.SCR"));
  EXPECT_TRUE(pc::FileExists("BULLS\\BOARD.SCR"));
  EXPECT_FALSE(pc::FileExists("BULLS"));  // a directory is no file
  EXPECT_FALSE(pc::FileExists("NOWHERE/JACKPOTR.SCO"));
  EXPECT_FALSE(pc::FileExists(""));
  // Existing directories take their stored case, while a name that matches nothing is kept as
  // given.
  EXPECT_EQ(host::ResolvePath("BULLS/NEW.BBS"), "Bulls/NEW.BBS");  // a new file keeps its name
  try {
    // Opening in a directory that does not exist throws DosError with kPathNotFound rather than
    // creating it.
    host::File::Open("NOWHERE/X.SCR", host::Access::WriteNew, host::Sharing::DenyReadWrite);
    ADD_FAILURE();
  } catch (const host::DosError& e) {
    EXPECT_EQ(e.number(), host::kPathNotFound);
  }
}

TEST(Primitives, DriveAndDirectory) {
  ScratchDirectory dir;
  ::mkdir("Sub", 0755);
  EXPECT_EQ(pc::CurrentDrive(), 'C');
  const std::string here = pc::CurrentDirectory("C");
  EXPECT_EQ(here[0], '\\');
  pc::ChangeDirectory("SUB");
  // Drive and directory calls report failure through LibraryError, not by throwing. Each success
  // resets it to 0.
  EXPECT_EQ(pc::LibraryError(), 0);
  // "SUB" is found whatever its case, and the directory is reported under its stored name "Sub".
  EXPECT_EQ(pc::CurrentDirectory(""), here + "\\Sub");
  pc::ChangeDirectory(here);
  EXPECT_EQ(pc::CurrentDirectory(""), here);
  pc::ChangeDirectory("");
  EXPECT_NE(pc::LibraryError(), 0);
  pc::SelectDrive("q");
  EXPECT_NE(pc::LibraryError(), 0);
  pc::SelectDrive("c");
  EXPECT_EQ(pc::LibraryError(), 0);
}
