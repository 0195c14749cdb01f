// tests/webscores/webscores_support.h: reading the page's grid back, and
// running the jpscores program.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ansi_screen.h"
#include "webscores/webscores.h"

namespace webscores_test {

// The text between the n-th <pre class="ansi" ...> and its </pre>, without
// the line feed an HTML parser drops after <pre>.
std::string PreBlock(const std::string& page, int n = 0);

// The grid of a <pre> block read back into cells: the characters turned back
// into CP437, the colours from the span classes.
std::vector<AnsiGrid::Row> CellsOf(const std::string& pre_block);

// Every cell of the grid is the screen's; the screen has nothing beyond it.
void ExpectGridIsScreen(const std::vector<AnsiGrid::Row>& grid, const testing_support::AnsiScreen& screen);

struct ProgramRun {
  int status = -1;
  std::string out, err;
};
// Runs jpscores with the arguments (a shell word list) in the current directory.
ProgramRun RunJpscoresProgram(const std::string& args);

}  // namespace webscores_test
