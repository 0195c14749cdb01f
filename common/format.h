// common/format.h: the text and money helpers that screens, status bar,
// scoreboards and bulletins share.
#pragma once
#include <string>
#include <string_view>

// Decimal text of a number without the blank that non-negative numbers get.
std::string NumberText(double number);
// Blanks in front so the text stands in the middle of an 80-column line;
// texts of 79 characters or more come back unchanged.
std::string CenterText(std::string_view text);
// Number of blanks CenterText puts before a text of this length (0 when none).
int CenterBlanks(std::size_t length);
std::string PadLeft(std::string_view text, std::size_t width);
std::string PadRight(std::string_view text, std::size_t width);
std::string StripCommas(std::string_view text);
std::string InsertCommas(std::string_view digits);
// "$" and the amount with thousands commas.
std::string MoneyText(double amount);
// The number's text with its sign place: a leading blank when not negative.
std::string SignedNumberText(double number);
// A text read as a number: leading blanks skipped, then an optional sign and
// digits with an optional decimal point up to the first other character;
// 0 when there is no such prefix.
double NumericPrefix(std::string_view text);
// A name as it may be shown to every later caller, on the scoreboards and in
// the bulletins: each control character (an escape sequence would clear the
// screen or move the cursor on each of those screens) becomes "?".
std::string WithoutControlCharacters(std::string name);

// The frame of the sysop's full-screen forms (jpsetup, jpwatch), so both look
// alike: code page 437 single-line box characters around 78 columns.
namespace frame {
constexpr std::size_t kInnerWidth = 78;
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';
constexpr char kTeeRight = '\xC3', kTeeLeft = '\xB4', kHorizontal = '\xC4', kVertical = '\xB3';
// A horizontal line of the frame between two corners or tees.
std::string Rule(char left, char right);
// A line of text between the frame's sides, cut or padded to fit.
std::string Framed(std::string_view inner);
}  // namespace frame
