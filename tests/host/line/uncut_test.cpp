// How much of a burst a console may be given at once: never the start of an
// escape sequence without its end.
#include <gtest/gtest.h>

#include <string>

#include "host/line/channel.h"

namespace {

// The expected value counts the bytes from the front that end before any sequence still left open.
// For example, "ab\x1b[1;33" stops at 2, while "\x1b[0m" "ab\x1b[1;3" keeps the finished 4-byte
// colour and "ab", giving 6.
TEST(UncutLength, StopsBeforeASequenceTheBytesEndInTheMiddleOf) {
  // Forty plain bytes after the 7-byte "\x1b[1;31m" make 47, and none of them is held back.
  const std::string text40(40, 't');
  struct Case {
    const char* what;
    std::string bytes;
    // When the bytes after ESC [ cannot belong to a sequence (a CP437 byte, a line end, or forty
    // digits), nothing is held back, so "ab\x1b[1\r" gives all 6.
    std::size_t uncut;
  };
  const Case cases[] = {
      {"nothing", "", 0},
      {"plain text", "Place Your Bet", 14},
      {"a whole colour", "ab\x1b[1;33;40m", 12},
      {"a whole clear and home", "ab\x1b[2J\x1b[H", 9},
      {"ESC alone at the end", "ab\x1b", 2},
      {"ESC [ at the end", "ab\x1b[", 2},
      {"a colour cut in its numbers", "ab\x1b[1;33", 2},
      {"a private sequence cut", "ab\x1b[?25", 2},
      {"a whole one before a cut one", "\x1b[0m" "ab\x1b[1;3", 6},
      {"a charset choice cut", "ab\x1b(", 2},
      {"a whole charset choice", "ab\x1b(B", 5},
      {"a two-byte sequence", "ab\x1b" "7", 4},
      {"text after a sequence", "\x1b[1;31m" + text40, 47},
      {"no sequence: a CP437 byte after ESC [", "ab\x1b[1\xB0", 6},
      {"no sequence: a line end after ESC [", "ab\x1b[1\r", 6},
      {"no sequence: ESC [ and more digits than any", "ab\x1b[" + std::string(40, '1'), 44},
  };
  // The streamed description names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(host::UncutLength(c.bytes), c.uncut) << c.what;
}

}  // namespace
