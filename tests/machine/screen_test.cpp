// The game screen and its animations, on the caller's terminal (through the
// ANSI model) and on the local screen, compared with a picture written out
// from the screen's layout table.
#include <gtest/gtest.h>

#include "host/clock.h"
#include "machine_bench.h"

using namespace machine_test;
using testing_support::AnsiScreen;

namespace {

std::string Rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
std::string Rep(unsigned char c, int n) { return std::string(static_cast<std::size_t>(n), static_cast<char>(c)); }
std::string Ch(unsigned char c) { return Rep(c, 1); }

// The expected picture: characters and colour numbers of rows 1 to 24.
struct Picture {
  std::array<std::array<unsigned char, 80>, 24> ch{};
  std::array<std::array<int, 80>, 24> color{};
  Picture() {
    for (auto& row : ch) row.fill(' ');
  }
  void Put(int row, int column, const std::string& text, int c) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      ch[row - 1][column - 1 + i] = static_cast<unsigned char>(text[i]);
      color[row - 1][column - 1 + i] = c;
    }
  }
};

Picture GameScreenPicture() {
  Picture p;
  const std::string title = "PROGRESSIVEJACKPOTTER!";
  const int colors[] = {12, 15, 14, 10, 14, 11, 13, 10, 15, 11, 15, 10, 14, 12, 13, 14, 11, 15, 11, 10, 12, 13};
  for (int i = 0, column = 19; i < 22; ++i) {
    p.Put(1, column, std::string(1, title[i]), colors[i]);
    column += i == 10 ? 4 : 2;
  }
  p.Put(4, 33, "Turn ", 6);
  p.Put(4, 38, "- ", 15);
  p.Put(4, 40, "    of ", 6);
  p.Put(6, 22, Rep(220, 37), 3);
  p.Put(7, 20, Ch(177) + Ch(177), 14);
  for (int column = 23; column <= 59; column += 2) p.Put(7, column, Ch(177), 14);
  p.Put(7, 60, Ch(177), 14);
  for (int column = 18; column <= 61; column += 3) p.Put(8, column, Rep(176, 2), 3);
  p.Put(9, 17, Ch(222), 14);
  p.Put(9, 18, Rep(223, 44), 10);
  p.Put(9, 62, Ch(221), 14);
  p.Put(9, 67, Ch(219), 7);
  for (int row : {10, 14}) {
    p.Put(row, 15, Ch(178), 3);
    p.Put(row, 16, Rep(177, 48), 12);
    p.Put(row, 64, Ch(178), 3);
  }
  const std::array<std::array<unsigned char, 4>, 3> lines = {
      {{213, 209, 205, 184}, {179, 179, ' ', 179}, {212, 207, 205, 190}}};
  for (int r = 0; r < 3; ++r) {
    const auto& [left, divider, fill, right] = lines[r];
    p.Put(11 + r, 15, Ch(178), 3);
    std::string middle = Ch(left);
    for (int w = 0; w < 5; ++w) middle += Rep(fill, 8) + Ch(w < 4 ? divider : right);
    p.Put(11 + r, 17, middle, 2);
    p.Put(11 + r, 64, Ch(178), 3);
  }
  for (int row = 10; row <= 15; ++row) p.Put(row, 67, Ch(222), 11);
  p.Put(15, 15, Ch(177), 6);
  p.Put(15, 25, "[", 15);
  p.Put(15, 26, "B", 14);
  p.Put(15, 27, "]", 15);
  p.Put(15, 28, "ell On/Off", 11);
  p.Put(15, 40, "[", 15);
  p.Put(15, 41, "R", 14);
  p.Put(15, 42, "]", 15);
  p.Put(15, 43, "edraw Screen", 11);
  p.Put(15, 64, Ch(177), 6);
  for (int row : {16, 17}) {
    p.Put(row, 15, Ch(177), 6);
    p.Put(row, 64, Ch(177), 6);
  }
  p.Put(16, 65, Rep(219, 3), 11);
  p.Put(18, 15, Rep(177, 50), 6);
  p.Put(20, 1, "Total Winnings", 10);
  p.Put(20, 15, ":", 15);
  p.Put(20, 44, "Your Bankroll", 3);
  p.Put(20, 57, ":", 15);
  p.Put(21, 1, "Total Losses", 12);
  p.Put(21, 15, ":", 15);
  return p;
}

// Every character, and the colour of every non-blank cell, of rows 1..last.
void ExpectCallerScreen(const AnsiScreen& screen, const Picture& p, bool mono = false) {
  EXPECT_TRUE(screen.unknownSequences().empty());
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const auto& cell = screen.At(r, c);
      ASSERT_EQ(cell.ch, p.ch[r - 1][c - 1]) << "caller " << r << ";" << c;
      EXPECT_EQ(cell.background, 0) << "caller " << r << ";" << c;
      if (cell.ch != ' ') {
        EXPECT_EQ(cell.color, mono ? 7 : p.color[r - 1][c - 1]) << "caller " << r << ";" << c;
      }
    }
  }
}

void ExpectLocalScreen(const Picture& p, bool mono = false) {
  for (int r = 1; r <= 23; ++r) {
    const std::string row = testing_support::ScreenRow(r);
    for (int c = 1; c <= 80; ++c) {
      const auto expected = p.ch[r - 1][c - 1];
      ASSERT_EQ(static_cast<unsigned char>(row[c - 1]), expected) << "local " << r << ";" << c;
      if (expected != ' ') {
        EXPECT_EQ(testing_support::AttributeAt(r, c), mono ? 7 : p.color[r - 1][c - 1]) << "local " << r << ";" << c;
      }
    }
  }
}

}  // namespace

TEST(GameScreen, CallerAndLocalScreenShowThePicture) {
  Bench b;
  DrawGameScreen(b.door);
  ASSERT_EQ(b.port.sent.substr(0, 4), ESC + "[2J");
  const Picture p = GameScreenPicture();
  ExpectCallerScreen(b.CallerScreen(), p);
  ExpectLocalScreen(p);
  EXPECT_EQ(testing_support::ScreenRow(24).substr(1, 10), "John Smith");  // status bar drawn again
}

TEST(GameScreen, MonoAnsiSendsNoColours) {
  Bench b(Mode::MonoAnsi);
  DrawGameScreen(b.door);
  EXPECT_EQ(b.port.sent.find("m"), std::string::npos);
  ExpectCallerScreen(b.CallerScreen(), GameScreenPicture(), true);
  ExpectLocalScreen(GameScreenPicture(), true);
}

TEST(GameScreen, RedrawLeavesTheValueFieldsEmpty) {
  Bench b;
  DrawGameScreen(b.door);
  MoveTo(b.door, 20, 61);
  PrintPiece(b.door, "          $500,000", 10);
  MoveTo(b.door, 4, 40);
  PrintPiece(b.door, "  7", 7);
  DrawGameScreen(b.door);
  ExpectCallerScreen(b.CallerScreen(), GameScreenPicture());
  ExpectLocalScreen(GameScreenPicture());
}

TEST(Lever, LeavesStepByStepAndRestoresTheLever) {
  Bench b;
  DrawGameScreen(b.door);
  b.port.writes.clear();
  const std::uint32_t tick = host::Ticks();
  PullLever(b.door);
  EXPECT_EQ(host::Ticks(), tick);  // no waits for a modem caller
  ASSERT_EQ(b.port.writes.size(), 12u);  // one piece per step, for a line that paces them
  EXPECT_EQ(b.port.writes[0], ESC + "[9;67H " + ESC + "[B" + ESC + "[D");
  std::string expected = ESC + "[9;67H" + Rep(" " + ESC + "[B" + ESC + "[D", 5) + ESC + "[0;37;40m" + Ch(220) +
                         ESC + "[1;36;40m" + ESC + "[D" + Rep(Ch(222) + ESC + "[A" + ESC + "[D", 5) + ESC +
                         "[0;37;40m" + Ch(219);
  std::string all;
  for (const std::string& w : b.port.writes) all += w;
  EXPECT_EQ(all, expected);
  const AnsiScreen screen = b.CallerScreen();
  ExpectCallerScreen(screen, GameScreenPicture());
  EXPECT_EQ(screen.cursorRow(), 9);
  EXPECT_EQ(screen.cursorColumn(), 68);
  ExpectLocalScreen(GameScreenPicture());
}

TEST(Lever, LocalVisitWaitsATickPerStepOnlyWhileTheScreenIsOn) {
  Bench b(Mode::Color, /*remote=*/false);
  DrawGameScreen(b.door);
  std::uint32_t tick = host::Ticks();
  PullLever(b.door);
  EXPECT_EQ(host::Ticks() - tick, 12u);
  ExpectLocalScreen(GameScreenPicture());

  b.door.visit.localScreenOn = 0;
  tick = host::Ticks();
  PullLever(b.door);
  EXPECT_EQ(host::Ticks(), tick);
}

TEST(WinFlash, LightsUpThenRestoresTheLightsRow) {
  Bench b;
  DrawGameScreen(b.door);
  const std::string before = b.port.sent;
  b.port.writes.clear();
  WinFlash(b.door);
  ASSERT_EQ(b.port.writes.size(), 21u);  // twenty steps, then the default colour

  // Half way every light is lit: the centre white, the pairs blue and cyan.
  AnsiScreen half;
  half.Feed(before);
  for (int step = 0; step < 10; ++step) {
    EXPECT_EQ(b.port.writes[step].substr(0, 1), "\a");
    half.Feed(b.port.writes[step]);
  }
  EXPECT_EQ(half.At(7, 40).ch, 219);
  EXPECT_EQ(half.At(7, 40).color, 15);
  for (int i = 1; i <= 9; ++i) {
    for (int column : {40 - 2 * i, 40 + 2 * i}) {
      EXPECT_EQ(half.At(7, column).ch, 219) << column;
      EXPECT_EQ(half.At(7, column).color, i % 2 ? 9 : 11) << column;
    }
  }
  const AnsiScreen screen = b.CallerScreen();
  EXPECT_EQ(screen.bells(), 20);
  ExpectCallerScreen(screen, GameScreenPicture());
  ExpectLocalScreen(GameScreenPicture());
  EXPECT_EQ(b.port.writes.back(), ESC + "[0;37;40m");
}

TEST(WinFlash, BellOffSendsNoBellAndLocalTicksPaceIt) {
  {
    Bench b;
    b.door.game.bellOn = false;
    b.door.game.bellText.clear();
    DrawGameScreen(b.door);
    const std::uint32_t tick = host::Ticks();
    WinFlash(b.door);
    EXPECT_EQ(host::Ticks(), tick);
    EXPECT_EQ(b.CallerScreen().bells(), 0);
  }
  struct Case {
    bool bell;
    int screenOn;
    std::uint32_t ticks;
  };
  for (const Case c : {Case{true, 1, 40}, Case{false, 1, 20}, Case{true, 0, 0}}) {
    Bench b(Mode::Color, /*remote=*/false);
    b.door.game.bellOn = c.bell;
    DrawGameScreen(b.door);
    b.door.visit.localScreenOn = c.screenOn;
    const std::uint32_t tick = host::Ticks();
    WinFlash(b.door);
    EXPECT_EQ(host::Ticks() - tick, c.ticks) << c.bell << c.screenOn;
    ExpectLocalScreen(GameScreenPicture());
  }
}

TEST(Frames, ReelLeavesFrameByFrameInItsWindow) {
  Bench b;
  DrawGameScreen(b.door);
  MoveTo(b.door, 12, 28);
  b.port.writes.clear();
  const int symbol = SpinReel(b.door);
  ASSERT_EQ(b.port.writes.size(), 10u);
  EXPECT_EQ(Count(b.port.writes[0], std::string(7, '\b')), 0);
  for (std::size_t i = 1; i < 10; ++i) EXPECT_EQ(b.port.writes[i].substr(0, 7), std::string(7, '\b'));
  const AnsiScreen screen = b.CallerScreen();
  const std::string name = PadRight(b.door.game.symbolNames[symbol], 7);
  EXPECT_EQ(screen.Row(12).substr(27, 7), name);
  EXPECT_EQ(screen.At(12, 28).color, SymbolColor(symbol));
  EXPECT_EQ(testing_support::ScreenRow(12).substr(27, 7), name);
  EXPECT_EQ(testing_support::AttributeAt(12, 28), SymbolColor(symbol));
  EXPECT_EQ(screen.At(12, 26).ch, 179);  // the window's frame is untouched
  EXPECT_EQ(screen.At(12, 35).ch, 179);
}

TEST(Frames, LocalVisitWaitsATickPerFrameEvenWithTheScreenOff) {
  for (int screenOn : {1, 0}) {
    Bench b(Mode::Color, /*remote=*/false);
    b.door.visit.localScreenOn = screenOn;
    pc::PlaceCursor(12, 19);
    const std::uint32_t tick = host::Ticks();
    const int symbol = SpinReel(b.door);
    EXPECT_EQ(host::Ticks() - tick, 10u);
    const std::string shown = testing_support::ScreenRow(12).substr(18, 7);
    EXPECT_EQ(shown, screenOn ? PadRight(b.door.game.symbolNames[symbol], 7) : std::string(7, ' '));
  }
}
