// tests/support/ansi_screen.cpp
#include "support/ansi_screen.h"

#include <algorithm>
#include <stdexcept>

namespace testing_support {
namespace {

// ANSI colour index (black, red, green, yellow, blue, magenta, cyan, white)
// to the PC's numbering (black, blue, green, cyan, red, magenta, brown, grey).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Splits the parameters on ';' into numbers, a field with no digits giving -1; for example "5;;12"
// gives {5, -1, 12}, "" gives {-1}, and "?2004" gives {2004} because any character other than a
// digit or ';' is skipped.
std::vector<int> Numbers(const std::string& params) {
  std::vector<int> numbers;
  int value = -1;  // -1: missing
  for (char c : params) {
    if (c == ';') {
      numbers.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      // The first digit starts from 0 rather than from the -1 marker, so an explicit 0 stays apart
      // from a missing field.
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    }
  }
  numbers.push_back(value);
  return numbers;
}

// Both a missing field (-1) and an explicit 0 take the fallback, so ESC[0A moves up one row just
// as ESC[A does.
int Or(const std::vector<int>& numbers, std::size_t index, int fallback) {
  return index < numbers.size() && numbers[index] > 0 ? numbers[index] : fallback;
}

}  // namespace

AnsiScreen::AnsiScreen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

// For example, ANSI red (1) with bold gives kAnsiToPc[1] + 8 = 12; the & 7 keeps any index inside
// the table.
int AnsiScreen::Pc(int ansi_color, bool bold) { return kAnsiToPc[ansi_color & 7] + (bold ? 8 : 0); }

const AnsiScreen::Cell& AnsiScreen::At(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_)
    throw std::out_of_range("AnsiScreen::At " + std::to_string(row) + ";" + std::to_string(column));
  // Cells are stored row by row, so (row 2, column 1) on an 80-column screen is index 80.
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string AnsiScreen::Row(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) text += static_cast<char>(At(row, c).ch);
  return text;
}

void AnsiScreen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{});
  // Only the cells and the cursor are reset; colours, bold and blink set by SGR carry over.
  row_ = column_ = 0;
}

void AnsiScreen::LineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // On the bottom row the screen scrolls: the top row's cells go and resize appends a blank row at
  // the end, while the cursor stays on the last row and keeps its column.
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.resize(static_cast<std::size_t>(rows_ * columns_));
}

void AnsiScreen::Put(std::uint8_t ch) {
  // After the last column is written, column_ equals columns_, a pending wrap that cursorColumn
  // reports as the last column; the new line only starts when another character arrives.
  if (column_ >= columns_) {  // wrap before the character that no longer fits
    column_ = 0;
    LineFeed();
  }
  Cell& cell = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
  cell.ch = ch;
  // Colours are taken from the SGR state at write time, so a later ESC[m leaves text already shown
  // unchanged.
  cell.color = Pc(foreground_, bold_);
  cell.background = Pc(background_, false);
  cell.blink = blink_;
  ++column_;
}

void AnsiScreen::RunSequence(char final, const std::string& params) {
  const std::vector<int> n = Numbers(params);
  if (params.starts_with("?")) {
    // Bracketed paste on or off: nothing a screen shows.
    if ((final == 'h' || final == 'l') && n.size() == 1 && n[0] == 2004) return;
    unknown_.push_back("[" + params + final);
    return;
  }
  switch (final) {
    case 'H':
    case 'f':
      // Missing or zero numbers count as 1 and the result is clamped to the screen: ESC[;5H gives
      // n = {-1, 5}, so the cursor goes to row 1, column 5 (row_ 0, column_ 4).
      row_ = std::clamp(Or(n, 0, 1), 1, rows_) - 1;
      column_ = std::clamp(Or(n, 1, 1), 1, columns_) - 1;
      return;
    case 'A': row_ = std::max(0, row_ - Or(n, 0, 1)); return;
    case 'B': row_ = std::min(rows_ - 1, row_ + Or(n, 0, 1)); return;
    case 'C': column_ = std::min(columns_ - 1, column_ + Or(n, 0, 1)); return;
    // A pending wrap is first pulled back to the last column: at column_ 80 of 80, ESC[2D gives
    // min(80, 79) - 2 = 77, shown as column 78.
    case 'D': column_ = std::max(0, std::min(column_, columns_ - 1) - Or(n, 0, 1)); return;
    // A single saved position: a second ESC[s overwrites the first.
    case 's': savedRow_ = row_; savedColumn_ = column_; return;
    case 'u': row_ = savedRow_; column_ = savedColumn_; return;
    case 'J':
      // Only the whole-screen clear is modelled; ESC[J and ESC[1J fall through and are recorded as
      // unknown.
      if (Or(n, 0, 0) == 2) {
        const int row = row_, column = column_;
        Clear();
        if (!homeOnClear_) row_ = row, column_ = column;
        return;
      }
      break;
    case 'K':
      if (Or(n, 0, 0) == 0) {
        // Erases from the cursor to the end of the row with default cells, not the current
        // background; with a pending wrap nothing is erased.
        for (int c = column_; c < columns_; ++c)
          cells_[static_cast<std::size_t>(row_ * columns_ + c)] = Cell{};
        return;
      }
      break;
    case 'm': {
      bool understood = true;
      for (int v : n) {
        // Parameters apply in order, and an empty one resets like 0: ESC[1;31m sets bold and
        // foreground 1, so currentColor() is 12.
        if (v <= 0) { foreground_ = 7; background_ = 0; bold_ = blink_ = false; }
        else if (v == 1) bold_ = true;
        else if (v == 5) blink_ = true;
        else if (v >= 30 && v <= 37) foreground_ = v - 30;
        else if (v >= 40 && v <= 47) background_ = v - 40;
        else understood = false;
      }
      // An unsupported value marks the whole sequence unknown, though the values before and after
      // it have already taken effect.
      if (understood) return;
      break;
    }
    default:
      break;
  }
  // Recorded without the ESC byte, e.g. "[3J".
  unknown_.push_back("[" + params + final);
}

void AnsiScreen::Feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    // The parse state lives in the object, so a sequence split across two Feed calls is still read
    // whole.
    if (state_ == 1) {
      if (c == '[') {
        state_ = 2;
        params_.clear();
      } else {
        // ESC followed by anything but '[' is recorded as that one byte, which is then neither
        // shown nor run.
        unknown_.push_back(std::string(1, c));
        state_ = 0;
      }
      continue;
    }
    if (state_ == 2) {
      // '?' is only a parameter as the first character; any other byte ends the sequence and is
      // its final character.
      if ((c >= '0' && c <= '9') || c == ';' || (c == '?' && params_.empty())) {
        params_ += c;
      } else {
        state_ = 0;
        RunSequence(c, params_);
      }
      continue;
    }
    switch (b) {
      case 27: state_ = 1; break;
      case '\r': column_ = 0; break;
      case '\n': LineFeed(); break;
      // Backspace only moves left, pulling a pending wrap back first, and never erases.
      case '\b': column_ = std::max(0, std::min(column_, columns_ - 1) - 1); break;
      case '\f': Clear(); break;
      case 7: ++bells_; break;
      // Every other byte, other control characters included, is drawn as a glyph.
      default: Put(b);
    }
  }
}

}  // namespace testing_support
