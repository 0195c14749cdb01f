// What a caller of today sees of the real jackpotr: reels that move on a
// line with no modem, screens that start at the top, UTF-8 or CP437 as the
// terminal shows it, a refusal that can be read, and the line chosen when
// the sysop names none.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "host/line/cp437.h"
#include "support/ansi_screen.h"
#include "support/caller.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

const std::string kEsc = "\x1b";

using Node = SocketNode;

double MsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

TEST(LineStyle, ReelsMoveAtThePaceAndOffIsOneBurst) {
  for (const char* pace : {"19200", "off"}) {
    SCOPED_TRACE(pace);
    Node node;
    Caller caller(node.dir.path(), node.Args(), {std::string("JACKPOTR_PACE=") + pace});
    ToFirstBet(caller);
    caller.Send("1000\r");
    ASSERT_TRUE(caller.Expect("Place Your Bet "));  // the next turn
    const std::string& got = caller.received();
    const std::size_t lever = got.find(kEsc + "[9;67H");
    const std::size_t last_reel = got.find(kEsc + "[12;55H", lever);
    ASSERT_NE(last_reel, std::string::npos);
    const double spread = MsBetween(caller.ArrivalOf(lever), caller.ArrivalOf(last_reel));
    if (std::string(pace) == "off") {
      EXPECT_EQ(spread, 0.0);  // the same read: one write
    } else {
      // Every step before the last reel waited for its own bytes at 19200 bps;
      // half of that is a bound no scheduling delay can undercut.
      const double modem_ms = static_cast<double>(last_reel - lever) * 10 * 1000 / 19200;
      EXPECT_GT(spread, modem_ms / 2) << modem_ms;
    }
  }
}

TEST(LineStyle, HangUpMidSpinSavesOnceAndEndsAtOnce) {
  Node node;
  Caller caller(node.dir.path(), node.Args(), {"JACKPOTR_PACE=2400"});  // a spin of six seconds
  ToFirstBet(caller);
  caller.Send("1000\r");
  ASSERT_TRUE(caller.Expect(kEsc + "[9;67H"));  // the lever moves
  const auto hung_up = std::chrono::steady_clock::now();
  caller.HangUp();
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_LT(MsBetween(hung_up, std::chrono::steady_clock::now()), 3000);  // a guard, not a measure
  const std::string file = node.ScoreFile();
  EXPECT_EQ(file.substr(file.find("\r\n") + 2, 11), "100010000\r\n") << file;  // saved once
  EXPECT_NE(file.find("\"Tester\",\"12-15-2026\""), std::string::npos) << file;
}

TEST(LineStyle, EveryClearLeavesTheCursorAtHome) {
  Node node;
  Caller caller(node.dir.path(), node.Args(), {});
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command "));
  caller.Send("s\r");  // the scoreboard from the menu
  ASSERT_TRUE(caller.Expect("to return to "));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command "));
  caller.Send("p\r");
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Place Your Bet "));
  caller.Send("0\r");
  ASSERT_TRUE(caller.Expect("] to continue..."));  // game over
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Game Scoreboard"));
  caller.Send("y\r");  // the final board
  ASSERT_TRUE(caller.Expect("to return to "));
  const std::size_t board_end = caller.received().size();
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Closing Door and Returning to "));
  EXPECT_EQ(caller.Wait(), 0);

  const std::string& got = caller.received();
  int clears = 0;
  for (std::size_t at = got.find(kEsc + "[2J"); at != std::string::npos; at = got.find(kEsc + "[2J", at + 1)) {
    ++clears;
    const std::string after = got.substr(at + 4, 6);
    EXPECT_TRUE(after.rfind(kEsc + "[H", 0) == 0 || after.rfind(kEsc + "[1;1H", 0) == 0)
        << "clear number " << clears << " is followed by " << after;
  }
  EXPECT_GE(clears, 6);  // opening pages, scoreboard, game screen, game over, final board

  // On a terminal that leaves the cursor where it was, the final board's
  // title still sits on one row.
  AnsiScreen today;
  today.KeepCursorOnClear();
  today.Feed(std::string_view(got).substr(0, board_end));
  bool one_row = false;
  for (int row = 1; row <= today.rows(); ++row)
    one_row = one_row || today.Row(row).find("Jackpotter! Game Scoreboard") != std::string::npos;
  EXPECT_TRUE(one_row);
}

namespace {

// The caller's screen at the first bet, with the terminal answering the
// charset question as reply says (empty: no answer).
AnsiScreen GameScreenOf(const std::vector<std::string>& env, const std::string& reply, bool utf8,
                        std::string* received = nullptr) {
  Node node;
  Caller caller(node.dir.path(), node.Args(), env);
  if (!reply.empty()) {
    EXPECT_TRUE(caller.Expect(kEsc + "[6n"));
    caller.Send(reply);
  }
  ToFirstBet(caller);
  std::string bytes = caller.received();
  if (received != nullptr) *received = bytes;
  if (utf8) {
    std::string cp437;
    host::Utf8ToCp437().Decode(bytes, cp437);
    bytes = cp437;
  }
  AnsiScreen screen;
  screen.Feed(bytes);
  return screen;
}

}  // namespace

TEST(LineStyle, AUtf8TerminalGetsTheGameInUtf8CellForCell) {
  std::string cp437_bytes, utf8_bytes;
  const AnsiScreen cp437 = GameScreenOf({"JACKPOTR_CHARSET=cp437"}, "", false, &cp437_bytes);
  const AnsiScreen utf8 = GameScreenOf({"JACKPOTR_CHARSET=auto"}, "\x1b[9;2R", true, &utf8_bytes);
  int shapes = 0;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(utf8.At(row, column).ch, cp437.At(row, column).ch) << row << ";" << column;
      EXPECT_EQ(utf8.At(row, column).color, cp437.At(row, column).color) << row << ";" << column;
      shapes += cp437.At(row, column).ch >= 128;
    }
  }
  EXPECT_GT(shapes, 300);  // the cabinet is there to compare
  EXPECT_NE(utf8_bytes.find("\xE2\x96\x92"), std::string::npos);  // medium shade as UTF-8
  EXPECT_EQ(cp437_bytes.find("\x1b[6n"), std::string::npos);        // cp437 set: no question
}

TEST(LineStyle, ATerminalThatDoesNotAnswerGetsCp437AfterTheWait) {
  std::string bytes;
  GameScreenOf({"JACKPOTR_CHARSET="}, "", false, &bytes);  // auto by default on a socket
  ASSERT_EQ(bytes.rfind("\r\xC3\xA9\x1b[6n\r  \r", 0), 0u);
  EXPECT_NE(bytes.find("\xB1"), std::string::npos);  // medium shade as CP437
}

TEST(LineStyle, SettingsNotUnderstoodAreLoggedAndTheDefaultsHold) {
  Node node;
  Caller caller(node.dir.path(), node.Args(), {"JACKPOTR_PACE=fast", "JACKPOTR_CHARSET=ebcdic"});
  ASSERT_TRUE(caller.Expect(kEsc + "[6n"));  // auto holds
  caller.Send(kEsc + "[1;3R");
  ToFirstBet(caller);
  QuitAtTheBet(caller);
  EXPECT_EQ(caller.Wait(), 0);
  const std::string log = ReadFile(node.dir.path() + "/JackPotr.ERR");
  EXPECT_NE(log.find("JACKPOTR_PACE='fast'"), std::string::npos) << log;
  EXPECT_NE(log.find("JACKPOTR_CHARSET='ebcdic'"), std::string::npos) << log;
  EXPECT_NE(node.ScoreFile().find("\"Tester\""), std::string::npos);  // the visit went on
}

TEST(LineStyle, TheRefusalWaitsForAKeyOrAHangUp) {
  Node node;
  {
    Caller first(node.dir.path(), node.Args(), {"JACKPOTR_PACE=off"});
    ASSERT_NO_FATAL_FAILURE(PlayShortVisit(first));
    ASSERT_EQ(first.Wait(), 0);
  }
  const std::string saved = node.ScoreFile();
  for (const bool hang_up : {false, true}) {
    SCOPED_TRACE(hang_up ? "hang-up" : "a key");
    // The LF of the CR LF that chose the door is still on the line: no key.
    Caller again(node.dir.path(), node.Args(), {}, Caller::Line::Socket, "\n");
    ASSERT_TRUE(again.Expect("Sorry!\r\n"));
    EXPECT_FALSE(again.Expect("Closing Door", 1500)) << "the refusal was not waited out";
    const auto shown = std::chrono::steady_clock::now();
    if (hang_up) {
      again.HangUp();
    } else {
      again.Send("x");  // the wait is half a minute; a key ends it
      EXPECT_TRUE(again.Expect("Closing Door"));
    }
    EXPECT_EQ(again.Wait(), 0);
    if (hang_up) {
      EXPECT_LT(MsBetween(shown, std::chrono::steady_clock::now()), 3000);  // a guard
    }
    EXPECT_EQ(node.ScoreFile(), saved);
  }
}

TEST(LineStyle, AnLfCrEnterIsOneEnter) {
  Node node;
  Caller caller(node.dir.path(), node.Args(), {"JACKPOTR_PACE=off"});
  ToFirstBet(caller);
  caller.Send("1000\n\r");
  ASSERT_TRUE(caller.Expect("Place Your Bet "));  // the second turn
  ASSERT_NO_FATAL_FAILURE(QuitAtTheBet(caller));
  EXPECT_EQ(caller.Wait(), 0);
  // Two bet prompts: one spin. A second ENTER would have spun again unasked.
  const std::string& got = caller.received();
  std::size_t prompts = 0;
  for (std::size_t at = got.find("Place Your Bet "); at != std::string::npos;
       at = got.find("Place Your Bet ", at + 1))
    ++prompts;
  EXPECT_EQ(prompts, 2u);
}

TEST(LineStyle, ADoorSysOnAPseudoTerminalNeedsNoChannelSetting) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  WriteFile(dir.path() + "/DOOR.SYS", ReadFile(std::string(FIXTURES_DIR) + "/dropfiles/DOOR.SYS"));
  Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR.SYS"}, {}, Caller::Line::Pty);
  ToFirstBet(caller);  // COM1: in the file, yet the caller on standard I/O plays
  caller.Send("0\r");
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Game Scoreboard"));
  caller.Send("n\r");
  EXPECT_EQ(caller.Wait(), 0);
  // Nothing went wrong, so the error log has nothing to say: jpwatch's list
  // shows the line the visit used.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/JackPotr.ERR")) << ReadFile(dir.path() + "/JackPotr.ERR");
}
