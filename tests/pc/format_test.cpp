// Text and money helpers.
#include <gtest/gtest.h>

#include "common/format.h"

// NumberText prints whole values without a decimal point or exponent. The fifteen-nines case shows
// that fifteen digits come out in full, and negative zero prints as plain "0".
TEST(Format, NumberText) {
  EXPECT_EQ(NumberText(25), "25");
  EXPECT_EQ(NumberText(-25), "-25");
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(100000000), "100000000");
  EXPECT_EQ(NumberText(999999999999999.0), "999999999999999");
  // A value that is not negative gets a blank where the minus sign would stand. Negative zero
  // counts as not negative, so it also gets the blank.
  EXPECT_EQ(SignedNumberText(5), " 5");
  EXPECT_EQ(NumberText(-0.0), "0");  // a loss of nothing, say
  EXPECT_EQ(SignedNumberText(-0.0), " 0");
}

TEST(Format, InsertAndStripCommas) {
  // Commas go in every three digits counted from the right. Nine digits get commas after the third
  // and sixth, and three or fewer get none.
  EXPECT_EQ(InsertCommas("1234"), "1,234");
  EXPECT_EQ(InsertCommas("100000000"), "100,000,000");
  EXPECT_EQ(InsertCommas("999"), "999");
  EXPECT_EQ(InsertCommas("-123"), "-,123");
  EXPECT_EQ(InsertCommas(""), "");
  // Every comma is removed, so a lone comma leaves the empty string.
  EXPECT_EQ(StripCommas("1,000,000"), "1000000");
  EXPECT_EQ(StripCommas(","), "");
  EXPECT_EQ(MoneyText(1234500), "$1,234,500");
}

TEST(Format, Padding) {
  // Text already wider than the width comes back whole, not cut.
  EXPECT_EQ(PadLeft("45", 6), "    45");
  EXPECT_EQ(PadRight("1234567", 5), "1234567");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
}

TEST(Format, CenterTextRoundsHalvesToEven) {
  struct Case { std::size_t length; int blanks; };
  // Blanks equal half of 80 minus the length, with halves rounded to even and floored at zero. For
  // example, 11 gives 34.5 and so 34, 13 gives 33.5 and so 34, and 79 gives 0.5 and so 0.
  for (Case c : {Case{11, 34}, {13, 34}, {10, 35}, {21, 30}, {23, 28}, {0, 40}, {78, 1}, {79, 0}, {200, 0}}) {
    const std::string text(c.length, 'x');
    EXPECT_EQ(CenterText(text), std::string(c.blanks, ' ') + text) << "length " << c.length;
  }
}

TEST(Format, NumericPrefix) {
  // Leading blanks, a sign, digits and one decimal point are read until the first other character.
  // No digits give 0, and a value too large clamps to 2147483647.
  struct Case { const char* text; double value; };
  for (Case c : {Case{"  32", 32}, {"-5x", -5}, {"+7.5 min", 7.5}, {"abc", 0}, {"", 0}, {".", 0},
                 {"12.3.4", 12.3}, {"99999999999999999999999", 2147483647}}) {
    EXPECT_EQ(NumericPrefix(c.text), c.value) << c.text;
  }
}

TEST(Format, AFramedLineIsCutOrPaddedToTheFrame) {
  const std::string side(1, frame::kVertical);
  // Text is padded or cut to exactly kInnerWidth between the two vertical sides.
  EXPECT_EQ(frame::Framed("ab"), side + "ab" + std::string(frame::kInnerWidth - 2, ' ') + side);
  EXPECT_EQ(frame::Framed(std::string(frame::kInnerWidth + 5, 'x')),
            side + std::string(frame::kInnerWidth, 'x') + side);
}
