// Whole visits of callers a door server hands the game: on the server's
// socket, in the board's settings, named by their board.
#include <gtest/gtest.h>

#include <string>

#include "door/served.h"
#include "support/caller.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// What a client sends when asked for its window: 0xFF 0xFF 's' 's', then
// rows, columns, x and y pixels, high byte first.
std::string WindowSizeMessage(int rows, int columns) {
  std::string message = "\xFF\xFFss";
  for (const int value : {rows, columns, 0, 0}) {
    message += static_cast<char>(value >> 8);
    message += static_cast<char>(value & 0xFF);
  }
  return message;
}

ServedCaller BoardCaller(const std::string& tag, const std::string& board, const std::string& alias) {
  ServedCaller served;
  served.boardTag = tag;
  served.boardName = board;
  served.alias = alias;
  served.terminal = "ansi-bbs";
  served.speed = 38400;
  served.charset = host::Charset::Cp437;
  served.paceBps = 0;
  served.secondsGranted = 30 * 60;
  served.configFilePath = "JACKPOTR.CFG";
  return served;
}

// A served visit in a child process, on the socket the test holds the other end of.
Caller Serve(const ScratchDirectory& dir, ServedCaller served, const std::vector<std::string>& env = {}) {
  return Caller(dir.path(), [served](int socket) mutable {
    served.socket = socket;
    return RunServedVisit(served);
  }, env);
}

}  // namespace

// The sysop's own settings for a BBS's visits (a line, a charset, a pace)
// left in the server's environment change nothing of a served visit: the
// caller plays on the server's socket in the board's charset, and what his
// client says of its window never reaches the game as keys.
TEST(ServedVisit, PlaysOnTheServersSocketWhateverTheEnvironmentSays) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "The Server");
  Caller caller = Serve(dir, BoardCaller("NBBS", "Nowhere BBS", "rick"),
                        {"JACKPOTR_CHANNEL=stdio", "JACKPOTR_COM1=stdio", "JACKPOTR_CHARSET=utf8",
                         "JACKPOTR_PACE=300"});
  ASSERT_TRUE(caller.Expect("] to continue...")) << caller.received();
  caller.Send(WindowSizeMessage(50, 132) + "\r");
  ASSERT_TRUE(caller.Expect("Command ")) << caller.received();
  // Cut between two sends, with the command right behind it.
  const std::string message = WindowSizeMessage(24, 80);
  caller.Send(message.substr(0, 3));
  ASSERT_TRUE(caller.AllRead());
  caller.Send(message.substr(3) + "p\r");
  ASSERT_TRUE(caller.Expect("] to continue...")) << caller.received();  // the stake
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Place Your Bet "));
  QuitAtTheBet(caller);
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_EQ(caller.received().find("\xE2\x96"), std::string::npos) << "UTF-8 on a CP437 board";
  EXPECT_NE(ReadFile(dir.path() + "/JACKPOTR.SCO").find("\"[NBBS]Rick\",\"12-15-2026\",500000,0,0\r\n"),
            std::string::npos)
      << ReadFile(dir.path() + "/JACKPOTR.SCO");
}
