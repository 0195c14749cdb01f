// tests/support/test_support.h: a clean PC for each test: blank screen, empty
// keyboard, virtual clock, a scratch directory, and a Door on a captured line.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/door.h"
#include "host/line/line_choice.h"

namespace host {
// A line in a failed expectation: its kind, handle and path, and its text.
void PrintTo(const LineChoice& line, std::ostream* out);
}  // namespace host

namespace testing_support {

// Blank screen, empty key queue, virtual clock at the given local time.
void ResetHost(const std::string& local_time = "1995-03-20 14:05:09");

// A fresh directory in the system's temporary folder (/tmp) that becomes the
// working directory for the test's life and is removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// The 25 rows of the local screen as text (CP437 bytes, trailing blanks kept).
std::vector<std::string> ScreenRows();
std::string ScreenRow(int row);  // row from 1
std::uint8_t AttributeAt(int row, int column);  // from 1

// Runs body; true when the visit ended there (a DoorExit came out of it).
template <class F>
bool EndsVisit(F&& body) {
  try {
    body();
  } catch (const DoorExit&) {
    return true;
  }
  return false;
}

// Polls until done() holds; false after 30 s of real time (a guard for
// tests on real processes, never a measure).
bool Eventually(const std::function<bool()>& done);

std::string ReadFile(const std::string& path);

// A text drop file's bytes: each numbered line in its place, the lines
// between them empty, CR LF after each.
std::string NumberedLines(std::initializer_list<std::pair<int, std::string>> numbered);
void WriteFile(const std::string& path, const std::string& bytes);
// What an rlogin client sends when asked for its window: 0xFF 0xFF 's' 's',
// then rows, columns, x and y pixels, each 16 bits, high byte first.
std::string RloginWindowSize(int rows, int columns, int x_pixels = 0, int y_pixels = 0);
// The names in a directory, sorted: what a run left behind shows.
std::vector<std::string> FileNames(const std::string& dir);

}  // namespace testing_support
