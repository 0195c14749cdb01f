// The page's terminal against the tests' terminal model, and what it does
// beyond the model: more erasing, more colour resets, garbage, long bulletins.
#include <gtest/gtest.h>

#include "webscores_support.h"

using testing_support::AnsiScreen;
using webscores_test::ExpectGridIsScreen;

namespace {

const std::string ESC = "\x1b";

std::string RowText(const AnsiGrid::Row& row) {
  std::string text;
  for (const auto& cell : row) text += static_cast<char>(cell.ch);
  return text;
}

std::vector<std::string> Texts(const std::vector<AnsiGrid::Row>& rows) {
  std::vector<std::string> texts;
  for (const auto& row : rows) texts.push_back(RowText(row));
  return texts;
}

}  // namespace

TEST(AnsiGrid, DrawsWhatTheTerminalModelDraws) {
  const std::vector<std::string> inputs = {
      ESC + "[2J" + ESC + "[5;10Hhello" + ESC + "[1;31mX" + ESC + "[0m Y",
      ESC + "[3;3Habc" + ESC + "[2Ad" + ESC + "[5Ce" + ESC + "[99Df" + ESC + "[3Bg" + ESC + "[99Ch",
      "ab" + ESC + "[s" + ESC + "[10;10Hcd" + ESC + "[uef",
      "0123456789" + ESC + "[5D" + ESC + "[K" + ESC + "[44mblue" + ESC + "[K",
      std::string(85, 'x') + "y\r\n" + std::string(80, 'z') + "\r\nnext",
      "abc\b\bX\r\ndef\rY\nZ",
      "gone\fstays",
      ESC + "[1;5;33;44mA" + ESC + "[0;36mB" + ESC + "[mC" + ESC + "[1;37;40m\xC4\xC4\xB2",
      ESC + "[;5HX" + ESC + "[HY" + ESC + "[2;fZ",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    AnsiGrid grid;
    grid.Feed(input);
    AnsiScreen screen(24, 80);
    screen.Feed(input);
    ExpectGridIsScreen(grid.Rows(), screen);
  }
}

TEST(AnsiGrid, MoreThanTheModel) {
  struct Case {
    std::string input;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"ab" + ESC + "[?7hc" + ESC + "[=1;2xd", {"abcd"}},  // private and unknown sequences skipped
      {"abcdef" + ESC + "[1;3H" + ESC + "[1K", {"   def"}},
      {"abc" + ESC + "[2Kx", {"   x"}},
      {"a\r\nb\r\nc" + ESC + "[2;1H" + ESC + "[J", {"a"}},
      {"a\r\nb\r\nc" + ESC + "[2;1H" + ESC + "[1J", {"", "", "c"}},
      {"a\tb\t\tc", {"a       b               c"}},
      {"x" + ESC + "Zy" + ESC + "[" + std::string(100, '1') + "Cz" + ESC + "[99999999999999;2Hw", {"xyz"}},
      {std::string("a\0\ab", 4), {"ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    AnsiGrid grid;
    grid.Feed(c.input);
    std::vector<std::string> rows = Texts(grid.Rows());
    if (c.input.find("99999999") != std::string::npos) {  // the last write went to the bottom row
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(AnsiGrid::kMaxRows));
      EXPECT_EQ(rows.back(), " w");
      rows.resize(1);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(AnsiGrid, ColoursOffOneByOne) {
  AnsiGrid grid;
  grid.Feed(ESC + "[1;5;33;44mA" + ESC + "[22mB" + ESC + "[25mC" + ESC + "[39mD" + ESC + "[49mE");
  const AnsiGrid::Row row = grid.Rows().at(0);
  const std::vector<AnsiGrid::Cell> expected = {
      {'A', 14, 1, true}, {'B', 6, 1, true}, {'C', 6, 1, false}, {'D', 7, 1, false}, {'E', 7, 0, false}};
  EXPECT_EQ(row, expected);
}

TEST(AnsiGrid, ALongBulletinScrollsOnlyPastItsLimit) {
  AnsiGrid grid;
  std::string lines;
  for (int i = 1; i <= AnsiGrid::kMaxRows + 10; ++i) lines += "row " + std::to_string(i) + "\r\n";
  grid.Feed(lines);
  const auto rows = Texts(grid.Rows());
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(AnsiGrid::kMaxRows - 1));  // the last line end leaves one empty
  EXPECT_EQ(rows.front(), "row 12");
  EXPECT_EQ(rows.back(), "row " + std::to_string(AnsiGrid::kMaxRows + 10));
}
