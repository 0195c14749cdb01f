// Whole visits of callers a door server hands the game: on the server's
// socket, in the board's settings, named by their board.
#include <gtest/gtest.h>

#include <string>

#include "door/served.h"
#include "support/caller.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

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
  caller.Send(RloginWindowSize(50, 132) + "\r");
  ASSERT_TRUE(caller.Expect("Command ")) << caller.received();
  // Cut between two sends, with the command right behind it.
  const std::string message = RloginWindowSize(24, 80);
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

// Two boards' callers of one alias are two players in the one score file,
// each once a day, and the bulletins name each by the board; the caller of a
// board whose visits last a second meets the time limit.
TEST(ServedVisit, EachBoardsCallersArePlayersOfTheirOwn) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "The Server", dir.path() + "/scores.ans", dir.path() + "/scores.txt");
  for (const char* tag : {"NBBS", "OBBS"}) {
    SCOPED_TRACE(tag);
    Caller caller = Serve(dir, BoardCaller(tag, "A Board", "RICK"));
    ToFirstBet(caller);  // a newcomer on each board: the stake screen
    QuitAtTheBet(caller);
    EXPECT_EQ(caller.Wait(), 0);
  }
  const std::string scores = ReadFile(dir.path() + "/JACKPOTR.SCO");
  for (const char* name : {"[NBBS]Rick", "[OBBS]Rick"}) {
    EXPECT_NE(scores.find("\"" + std::string(name) + "\",\"12-15-2026\",500000,0,0\r\n"), std::string::npos) << scores;
    EXPECT_NE(ReadFile(dir.path() + "/scores.txt").find(name), std::string::npos);
    EXPECT_NE(ReadFile(dir.path() + "/scores.ans").find(name), std::string::npos);
  }
  {
    Caller again = Serve(dir, BoardCaller("NBBS", "A Board", "rick"));
    EXPECT_TRUE(again.Expect("You can only play once each day, ")) << again.received();
    again.Send("\r");  // the refusal waits for a key
    EXPECT_EQ(again.Wait(), 0);
  }
  ServedCaller brief = BoardCaller("PBBS", "A Board", "rick");
  brief.secondsGranted = 0;
  Caller timed = Serve(dir, brief);
  EXPECT_TRUE(timed.Expect("TIME LIMIT EXCEEDED!")) << timed.received();
  EXPECT_EQ(timed.Wait(), 0);
}

// A board for callers who listen puts each of them in reader mode from the
// first line, without a question, whatever the terminal; an alias sent in
// UTF-8 is stored in the score file's CP437, one sent in CP437 as it came.
TEST(ServedVisit, AReaderBoardsCallersHearPlainLinesAndUtf8AliasesAreStoredInCp437) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "The Server");
  ServedCaller listener = BoardCaller("NBBS", "A Board", "Caf\xc3\xa9");
  listener.reader = true;
  Caller caller = Serve(dir, listener);
  ASSERT_TRUE(caller.Expect("continue")) << caller.received();
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Your choice, P, L, Y, S, I, or E to exit: ")) << caller.received();
  caller.Send("e\r");
  ASSERT_TRUE(caller.Expect("Press Enter to return to A Board. ")) << caller.received();
  caller.Send("\r");
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_EQ(caller.received().find('\x1b'), std::string::npos) << caller.received();
  EXPECT_EQ(caller.received().find("Your Choice - (1,2,3,4)"), std::string::npos);
  Caller in_utf8 = Serve(dir, BoardCaller("OBBS", "A Board", "Caf\xc3\xa9"));
  ToFirstBet(in_utf8);
  QuitAtTheBet(in_utf8);
  EXPECT_EQ(in_utf8.Wait(), 0);
  // The same alias in CP437 is the same player: refused a second visit today.
  Caller in_cp437 = Serve(dir, BoardCaller("OBBS", "A Board", "Caf\x82"));
  EXPECT_TRUE(in_cp437.Expect("You can only play once each day, ")) << in_cp437.received();
  in_cp437.Send("\r");
  EXPECT_EQ(in_cp437.Wait(), 0);
  const std::string scores = ReadFile(dir.path() + "/JACKPOTR.SCO");
  EXPECT_NE(scores.find("\"[OBBS]Caf\x82\""), std::string::npos) << scores;
  EXPECT_EQ(scores.find("\xc3"), std::string::npos) << scores;
}

// An alias of blanks would make one player of every such caller of a board.
TEST(ServedVisit, ABoardThatNamesNoCallerIsRefusedWithALogLine) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "The Server");
  Caller caller = Serve(dir, BoardCaller("NBBS", "A Board", " \t "));
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_NE(ReadFile(dir.path() + "/JackPotr.ERR").find("Error: board 'NBBS' gives no caller name on 12-15-2026"),
            std::string::npos);
  EXPECT_EQ(ReadFile(dir.path() + "/JACKPOTR.SCO").find("NBBS"), std::string::npos);
}
