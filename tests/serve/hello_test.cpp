// The rlogin hello: what is taken, what is refused, and what stays the caller's.
#include <gtest/gtest.h>

#include <string>

#include "serve/hello.h"

namespace {

using serve::HelloReader;
using State = HelloReader::State;

std::string Bytes(const char* text, std::size_t size) { return std::string(text, size); }

TEST(Hello, TakesTheFourFieldsAndLeavesWhatFollows) {
  const std::string hello = Bytes("\0s3cret\0[NBBS]Rick\0ansi-bbs/38400\0", 34);
  HelloReader reader;
  // Byte by byte, as a slow client sends it, then the caller's first key behind it.
  for (std::size_t i = 0; i + 1 < hello.size(); ++i) {
    ASSERT_EQ(reader.Feed(hello.substr(i, 1)), 1u);
    ASSERT_EQ(reader.state(), State::Reading);
  }
  EXPECT_EQ(reader.Feed(hello.substr(hello.size() - 1) + "\xff\xffss"), 1u);
  EXPECT_EQ(reader.state(), State::Done);
  EXPECT_EQ(reader.hello().clientUser, "s3cret");
  EXPECT_EQ(reader.hello().serverUser, "[NBBS]Rick");
  EXPECT_EQ(reader.hello().terminal, "ansi-bbs/38400");
}

TEST(Hello, RefusesWhatIsNoHelloOrTooLong) {
  const std::string field(serve::kMostFieldBytes, 'x');
  struct Case {
    std::string bytes;
    State state;
  } cases[] = {
      {"GET / HTTP/1.0\r\n", State::Refused},               // not opened with a NUL
      {std::string(1, '\0') + field + '\0', State::Reading},  // a field at its bound is taken
      {std::string(1, '\0') + field + 'x', State::Refused},   // one byte over is not
      {Bytes("\0a\0b\0", 5) + field + "x", State::Refused},   // nor in the last field
  };
  for (const Case& c : cases) {
    HelloReader reader;
    reader.Feed(c.bytes);
    EXPECT_EQ(reader.state(), c.state) << serve::Printable(c.bytes);
    if (c.state == State::Refused) {
      EXPECT_FALSE(reader.problem().empty());
    }
  }
}

TEST(Hello, SplitsTheBoardFromTheAlias) {
  struct Case {
    const char* serverUser;
    const char* tag;
    const char* alias;
    bool good;
  } cases[] = {
      {"[NBBS]Rick", "NBBS", "Rick", true},
      {"[nbbs]  Rick Deckard ", "nbbs", "Rick Deckard", true},
      {"[NBBS]Caf\xc3\xa9", "NBBS", "Caf\xc3\xa9", true},  // UTF-8 letters are a name's
      {"Rick", "", "", false},
      {"[NBBS]", "NBBS", "", false},
      {"[]Rick", "", "Rick", false},
      {"[TOOLONGTAG]Rick", "TOOLONGTAG", "Rick", false},
      {"[N BBS]Rick", "N BBS", "Rick", false},
      {"[NBBS]Rick\r\n12-14-2026 root logged in", "NBBS", "", false},  // a forged log line
      {"[NBBS]Rick\x1b[2J", "NBBS", "", false},                       // a terminal's sequence
      {"[NBBS]Rick\xc2\x9b" "2J", "NBBS", "", false},                 // CSI as UTF-8
      {"[NBBS]Rick\x7f", "NBBS", "", false},
      {"[NBBS]ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", "NBBS", "", false},  // 31 letters
  };
  for (const Case& c : cases) {
    const serve::ServedName name = serve::SplitServerUser(c.serverUser);
    EXPECT_EQ(name.problem.empty(), c.good) << serve::Printable(c.serverUser) << ": " << name.problem;
    if (c.good) {
      EXPECT_EQ(name.tag, c.tag);
      EXPECT_EQ(name.alias, c.alias);
    }
  }
}

TEST(Hello, SplitsTheTerminalFromItsSpeed) {
  EXPECT_EQ(serve::SplitTerminal("ansi-bbs/38400").terminal, "ansi-bbs");
  EXPECT_EQ(serve::SplitTerminal("ansi-bbs/38400").speed, 38400u);
  EXPECT_EQ(serve::SplitTerminal("xterm").speed, 0u);
  EXPECT_EQ(serve::SplitTerminal("xterm/fast").speed, 0u);
  EXPECT_EQ(serve::SplitTerminal("xterm\x1b[0m/9600").terminal, "");
}

TEST(Hello, PrintableLeavesNoByteThatSteersALineOrATerminal) {
  EXPECT_EQ(serve::Printable("Rick"), "Rick");
  EXPECT_EQ(serve::Printable("a\r\nb\x1b\\\xc2\x9b"), "a\\x0d\\x0ab\\x1b\\x5c\\xc2\\x9b");
}

}  // namespace
