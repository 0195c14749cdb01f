// webscores/ansi_grid.cpp: a bulletin's bytes played on a terminal of 80
// columns, for the page to show cell by cell.
#include <algorithm>

#include "webscores/webscores.h"

namespace {

// ANSI colour index (black, red, green, yellow, blue, magenta, cyan, white)
// to the PC's numbering (black, blue, green, cyan, red, magenta, brown, grey).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::size_t kMostParamBytes = 32;  // a longer sequence is garbage
constexpr int kLargestNumber = 9999;         // counts beyond any screen

// The numbers of a parameter text such as "1;33;40"; a missing one is -1.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> numbers;
  int value = -1;
  for (char c : params) {
    if (c == ';') {
      numbers.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value * 10) + (c - '0'), kLargestNumber);
    }
  }
  numbers.push_back(value);
  return numbers;
}

int Or(const std::vector<int>& numbers, std::size_t index, int fallback) {
  return index < numbers.size() && numbers[index] > 0 ? numbers[index] : fallback;
}

}  // namespace

AnsiGrid::Row& AnsiGrid::RowAt(int row) {
  while (static_cast<int>(rows_.size()) <= row) rows_.emplace_back(kColumns);
  return rows_[static_cast<std::size_t>(row)];
}

void AnsiGrid::LineFeed() {
  if (row_ + 1 < kMaxRows) {
    ++row_;
    return;
  }
  if (!rows_.empty()) rows_.pop_front();  // the oldest row scrolls away
  savedRow_ = std::max(0, savedRow_ - 1);
}

void AnsiGrid::Put(std::uint8_t ch) {
  if (column_ >= kColumns) {  // wrap before the character that no longer fits
    column_ = 0;
    LineFeed();
  }
  RowAt(row_)[static_cast<std::size_t>(column_)] =
      Cell{ch, static_cast<std::uint8_t>(kAnsiToPc[foreground_] + (bold_ ? 8 : 0)),
           static_cast<std::uint8_t>(kAnsiToPc[background_]), blink_};
  ++column_;
}

void AnsiGrid::EraseCells(int row, int from, int to) {
  if (row >= static_cast<int>(rows_.size())) return;  // nothing there yet
  Row& cells = rows_[static_cast<std::size_t>(row)];
  std::fill(cells.begin() + from, cells.begin() + to, Cell{});
}

void AnsiGrid::SetGraphics(const std::vector<int>& numbers) {
  for (int v : numbers) {
    if (v <= 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = blink_ = false;
    } else if (v == 1) {
      bold_ = true;
    } else if (v == 5) {
      blink_ = true;
    } else if (v == 22) {
      bold_ = false;
    } else if (v == 25) {
      blink_ = false;
    } else if (v >= 30 && v <= 37) {
      foreground_ = v - 30;
    } else if (v == 39) {
      foreground_ = 7;
    } else if (v >= 40 && v <= 47) {
      background_ = v - 40;
    } else if (v == 49) {
      background_ = 0;
    }
  }
}

void AnsiGrid::RunSequence(char final, std::string_view params) {
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;  // private modes: nothing to draw
  const std::vector<int> n = Numbers(params);
  const int column = std::min(column_, kColumns - 1);
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(Or(n, 0, 1), 1, kMaxRows) - 1;
      column_ = std::clamp(Or(n, 1, 1), 1, kColumns) - 1;
      break;
    case 'A': row_ = std::max(0, row_ - Or(n, 0, 1)); break;
    case 'B': row_ = std::min(kMaxRows - 1, row_ + Or(n, 0, 1)); break;
    case 'C': column_ = std::min(kColumns - 1, column_ + Or(n, 0, 1)); break;
    case 'D': column_ = std::max(0, column - Or(n, 0, 1)); break;
    case 's': savedRow_ = row_; savedColumn_ = column_; break;
    case 'u': row_ = savedRow_; column_ = savedColumn_; break;
    case 'J': {
      const int mode = Or(n, 0, 0);
      const int rows = static_cast<int>(rows_.size());
      if (mode == 2) {
        rows_.clear();
        row_ = column_ = 0;  // BBS terminals home the cursor too
      } else if (mode == 0) {
        EraseCells(row_, column, kColumns);
        if (row_ + 1 < rows) rows_.resize(static_cast<std::size_t>(row_ + 1));
      } else if (mode == 1) {
        for (int r = 0; r < std::min(row_, rows); ++r) EraseCells(r, 0, kColumns);
        EraseCells(row_, 0, column + 1);
      }
      break;
    }
    case 'K': {
      const int mode = Or(n, 0, 0);
      if (mode == 0) EraseCells(row_, column, kColumns);
      if (mode == 1) EraseCells(row_, 0, column + 1);
      if (mode == 2) EraseCells(row_, 0, kColumns);
      break;
    }
    case 'm': SetGraphics(n); break;
    default: break;
  }
}

void AnsiGrid::Feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (state_ == 1) {  // ESC and one more byte; only ESC [ goes on
      state_ = c == '[' ? 2 : 0;
      params_.clear();
      continue;
    }
    if (state_ == 2) {
      if (b >= 0x40 && b <= 0x7E) {
        state_ = 0;
        if (params_.size() <= kMostParamBytes) RunSequence(c, params_);
      } else if (b >= 0x20 && b <= 0x3F) {
        if (params_.size() <= kMostParamBytes) params_ += c;
      } else {
        state_ = 0;  // not a sequence after all
      }
      continue;
    }
    switch (b) {
      case 0: case 7: break;  // nothing to see; the bell rings elsewhere
      case 27: state_ = 1; break;
      case '\r': column_ = 0; break;
      case '\n': LineFeed(); break;
      case '\b': column_ = std::max(0, std::min(column_, kColumns - 1) - 1); break;
      case '\t': column_ = std::min(kColumns - 1, (std::min(column_, kColumns - 1) / 8 + 1) * 8); break;
      case '\f':
        rows_.clear();
        row_ = column_ = 0;
        break;
      default: Put(b);
    }
  }
}

std::vector<AnsiGrid::Row> AnsiGrid::Rows() const {
  std::vector<Row> rows;
  for (const Row& row : rows_) {
    Row cells = row;
    while (!cells.empty() && (cells.back().ch == ' ' || cells.back().ch == 0 || cells.back().ch == 255) &&
           cells.back().background == 0)
      cells.pop_back();
    rows.push_back(std::move(cells));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}
