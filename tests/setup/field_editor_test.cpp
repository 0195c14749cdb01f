// The field editor and the yes/no question, driven by scripted keys against
// the video buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/clock.h"
#include "host/hardware/keyboard.h"
#include "host/hardware/video.h"
#include "pc/pc.h"
#include "setup/setup.h"
#include "support/test_support.h"

namespace {

using host::keyboard::Extended;
namespace kb = host::keyboard;

constexpr int kRow = 7;
constexpr int kColumn = 20;
constexpr std::uint16_t kStartShape = 0x0607;

struct Edit {
  std::string text;
  int exitCode = 0;
  int cursorOffset = 0;  // cursor column relative to the field's first column
  bool beeped = false;   // a beep holds the program for one clock tick
};

// Resets the host, queues the keys, places the cursor at the field, then lets EditField change
// text in place and return its exit code.
Edit RunEditor(std::string text, const std::vector<std::string>& keys, bool digits_only = false) {
  testing_support::ResetHost();
  for (const auto& key : keys) kb::Push(key);
  pc::PlaceCursor(kRow, kColumn);
  const std::int64_t before = host::NowMs();
  Edit edit;
  edit.exitCode = EditField(text, digits_only, kStartShape);
  edit.text = text;
  // PlaceCursor takes 1-based positions, while the video cursor is 0-based, so kColumn - 1 is the
  // field's first column; after one kRight the column is 20 and the offset 1.
  edit.cursorOffset = host::video().cursor.column - (kColumn - 1);
  // The clock moves only on a beep, so any advance during the edit counts as one.
  edit.beeped = host::NowMs() > before;
  return edit;
}

const std::string kEsc = "\x1b";
const std::string kInsert = Extended(kb::kInsert), kDelete = Extended(kb::kDelete);
const std::string kLeft = Extended(kb::kLeft), kRight = Extended(kb::kRight);
const std::string kHome = Extended(kb::kHome), kEnd = Extended(kb::kEnd);

TEST(EditField, KeysOfTheTable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> keys;
    std::string expected;
    int cursor;
    bool digitsOnly = false;
  };
  const std::vector<Case> cases = {
      {"overwrite keeps the fourth character", "03E8", {"2", "F", "8", kEsc}, "2F88", 3},
      {"ctrl-y blanks, then typing", "03E8", {"\x19", "2", "F", "8", kEsc}, "2F8 ", 3},
      {"insert shifts right, last falls off", "abcd", {kRight, kInsert, "X", kEsc}, "aXbc", 2},
      {"insert toggles back to overwrite", "abcd", {kInsert, kInsert, "X", kEsc}, "Xbcd", 1},
      {"backspace removes left of cursor", "abcd", {kRight, kRight, "\b", kEsc}, "acd ", 1},
      {"backspace at the start does nothing", "abcd", {"\b", kEsc}, "abcd", 0},
      {"delete removes under cursor", "abcd", {kRight, kDelete, kEsc}, "acd ", 1},
      {"left stops at the start", "abcd", {kLeft, kEsc}, "abcd", 0},
      {"right stops on the last character",
       "abcd",
       {kRight, kRight, kRight, kRight, kRight, kEsc},
       "abcd",
       3},
      {"home", "abcd", {kRight, kRight, kHome, kEsc}, "abcd", 0},
      {"end after three letters",
       "abc" + std::string(37, ' '),
       {kEnd, kEsc},
       "abc" + std::string(37, ' '),
       3},
      {"end on a full text is the last character", "abcd", {kEnd, kEsc}, "abcd", 3},
      {"end on blanks is the start", "    ", {kRight, kEnd, kEsc}, "    ", 0},
      {"typing on the last position wraps",
       std::string(40, '-'),
       {kEnd, "Z", kEsc},
       std::string(39, '-') + "Z",
       0},
      {"digits-only field takes a digit", " ", {"5", kEsc}, "5", 0, true},
      {"digits-only field refuses a letter", " ", {"a", kEsc}, " ", 0, true},
      {"characters above 127 are typed",
       "ab",
       {"\x82", kEsc},
       "\x82"
       "b",
       1},
  };
  for (const auto& c : cases) {
    const Edit edit = RunEditor(c.text, c.keys, c.digitsOnly);
    EXPECT_EQ(edit.text, c.expected) << c.name;
    EXPECT_EQ(edit.cursorOffset, c.cursor) << c.name;
    EXPECT_EQ(edit.exitCode, kEditEscape) << c.name;
    // The editor never changes the text's length: an insert drops the last character, and a delete
    // or backspace pads with a space.
    EXPECT_EQ(edit.text.size(), c.text.size()) << c.name;
  }
}

TEST(EditField, ExitCodes) {
  EXPECT_EQ(RunEditor("ab", {Extended(kb::kUp)}).exitCode, kEditUp);
  // Down and Enter both give kEditNext.
  EXPECT_EQ(RunEditor("ab", {Extended(kb::kDown)}).exitCode, kEditNext);
  EXPECT_EQ(RunEditor("ab", {"\r"}).exitCode, kEditNext);
  EXPECT_EQ(RunEditor("ab", {kEsc}).exitCode, kEditEscape);
}

TEST(EditField, UnhandledKeysBeepAndChangeNothing) {
  for (const std::string& key :
       {std::string("\t"), std::string("\x01"), Extended(kb::kF7), std::string("x")}) {
    // "x" is refused only in a digits-only field; the other keys are unhandled in any field.
    const bool digits_only = key == "x";
    const Edit edit = RunEditor("12", {kRight, key, kEsc}, digits_only);
    EXPECT_TRUE(edit.beeped) << int(key.back());
    EXPECT_EQ(edit.text, "12");
    // The cursor stays at 1, where kRight left it.
    EXPECT_EQ(edit.cursorOffset, 1);
  }
  EXPECT_FALSE(RunEditor("12", {kRight, "3", kEsc}).beeped);
}

TEST(EditField, FieldInEditColoursAndCursorShapes) {
  const Edit overwrite = RunEditor("Lakeside", {kRight, kEsc});
  EXPECT_EQ(testing_support::ScreenRow(kRow).substr(kColumn - 1, 8), "Lakeside");
  // Each character of the field being edited carries attribute 0x70.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(testing_support::AttributeAt(kRow, kColumn + i), 0x70);
  const auto& cursor = host::video().cursor;
  EXPECT_FALSE(cursor.hidden());
  EXPECT_EQ(cursor.start, 6);
  EXPECT_EQ(cursor.end, 7);
  // The cursor row is 0-based, hence kRow - 1.
  EXPECT_EQ(cursor.row, kRow - 1);

  RunEditor("Lakeside", {kInsert, kEsc});
  EXPECT_FALSE(cursor.hidden());
  EXPECT_EQ(cursor.start, 1);  // a block down to the start-up stop line
  EXPECT_EQ(cursor.end, 7);
}

TEST(AskYesNo, IgnoresOtherKeysAndEchoesTheAnswer) {
  testing_support::ResetHost();
  // x, Up and Enter are ignored, n is the answer, and Y stays queued.
  for (const std::string& key :
       {std::string("x"), Extended(kb::kUp), std::string("\r"), std::string("n"), std::string("Y")})
    kb::Push(key);
  pc::PlaceCursor(21, 33);
  EXPECT_EQ(AskYesNo(), "n");
  // Index 32 of the row is column 33, where the cursor was placed, so the echo lands there.
  EXPECT_EQ(testing_support::ScreenRow(21)[32], 'n');
  EXPECT_EQ(testing_support::AttributeAt(21, 33), kFormAttribute);
  EXPECT_EQ(host::video().cursor.column, 33);  // one past the echo
  EXPECT_EQ(host::keyboard::ReadKey(), "Y");   // the next key is left waiting
}

}  // namespace
