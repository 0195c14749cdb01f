// Game over, the ranking and the save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "scores/shared_file.h"
#include "scores_support.h"

using namespace scores_test;
using testing_support::WriteFile;

namespace {

// Collects the player names in the order the file holds them, which after a save is the ranking,
// so a test can compare a whole ranking at once.
std::vector<std::string> Names(const ScoreFileContents& c) {
  std::vector<std::string> names;
  for (const auto& p : c.players) names.push_back(p.name);
  return names;
}

// Throws when the name is absent, so a test that expects a record fails with a message rather than
// reading through a null pointer.
const PlayerRecord& Record(const ScoreFileContents& c, const std::string& name) {
  for (const auto& p : c.players)
    if (p.name == name) return p;
  throw std::runtime_error("no record of " + name);
}

// The game's result, as the round leaves it.
void Play(Door& door, double end_score, double won = 0, double lost = 0) {
  // Sets the values a save reads from the finished round: the final score, and this visit's
  // winnings and losses, which are added to the stored totals.
  door.game.currentScore = end_score;
  door.game.visitWinnings = won;
  door.game.visitLosses = lost;
  door.game.turnNumber = 20;
}

}  // namespace

// The sort is descending and stable, and currentPlayer moves with the caller's record. For
// example, in {800, 650, 600, 650, 400} with the caller at 4, P4 rises to position 3 but stays
// below P2, whose equal 650 came first. The order is then 1, 2, 4, 3, 5 and currentPlayer becomes
// 3.
TEST(SortPlayers, DescendingStableAndFollowingTheCaller) {
  struct Case {
    std::vector<double> scores;
    int current;
    std::vector<int> order;  // original positions, best first
    int current_after;
  };
  for (const Case& c : {
           Case{{800, 650, 600, 500, 400}, 4, {1, 2, 3, 4, 5}, 4},
           Case{{800, 650, 600, 650, 400}, 4, {1, 2, 4, 3, 5}, 3},    // up, below the equal one
           Case{{800, 650, 600, 50, 400}, 4, {1, 2, 3, 5, 4}, 5},     // down
           Case{{500, 500, 500, 500}, 4, {1, 2, 3, 4}, 4},            // newcomer after the equals
           Case{{100, 900, 200, 800, 300}, 1, {2, 4, 5, 3, 1}, 5},
           Case{{1, 2, 3, 4, 5, 6}, 6, {6, 5, 4, 3, 2, 1}, 1},
           Case{{7}, 1, {1}, 1},
           Case{{}, 0, {}, 0},
       }) {
    PlayerTable t;
    t.playerCount = static_cast<std::int16_t>(c.scores.size());
    // Each record's totalWinnings holds its 1-based starting position, so after sorting the test
    // can read back where each record came from.
    for (int i = 1; i <= t.playerCount; ++i) t.at(i) = {"P" + std::to_string(i), "d", c.scores[i - 1], double(i), 0};
    t.currentPlayer = static_cast<std::int16_t>(c.current);
    SortPlayers(t);
    std::vector<int> order;
    for (int i = 1; i <= t.playerCount; ++i) order.push_back(static_cast<int>(t.at(i).totalWinnings));
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(t.currentPlayer, c.current_after);
    // An empty table has no caller's record to check; currentPlayer stays 0.
    if (t.playerCount > 0) {
      EXPECT_EQ(t.at(t.currentPlayer).name, "P" + std::to_string(c.current));
    }
  }
}

// Stored totals plus this visit: 1000 + 160000 = 161000 won and 2000 + 10000 = 12000 lost. One
// saved visit raises the jackpot by 10000. The caller's 650000 ties B's 650000 and ranks after B,
// at position 3.
TEST(SaveScores, MergesTheVisitAndRanksIt) {
  Visit v;
  WriteFile(kScoreFileName, Header() + PlayerLine("A", 800000) + PlayerLine("B", 650000) + PlayerLine("C", 600000) +
                                PlayerLine("John Smith", 500000, "03-19-1995", 1000, 2000) + PlayerLine("D", 400000));
  v.Load();
  Play(v.door, 650000, 160000, 10000);
  SaveScores(v.door);
  const ScoreFileContents c = v.Contents();
  EXPECT_EQ(Names(c), (std::vector<std::string>{"A", "B", "John Smith", "C", "D"}));
  const PlayerRecord& me = Record(c, "John Smith");
  EXPECT_EQ(me.lastPlayed, "03-20-1995");
  EXPECT_EQ(me.score, 650000);
  EXPECT_EQ(me.totalWinnings, 161000);
  EXPECT_EQ(me.totalLosses, 12000);
  EXPECT_EQ(c.header.superJackpot, 200010000);
  EXPECT_EQ(c.header.allTimeName, "Ann Old");
  // After the save, currentPlayer is the caller's rank, which ShowStats and the scoreboard read.
  EXPECT_EQ(v.door.table.currentPlayer, 3);
  EXPECT_TRUE(v.door.game.saved);
}

TEST(SaveScores, ALowerScoreSinksAndTheStatsShowTheCaller) {
  Visit v;
  WriteFile(kScoreFileName, Header() + PlayerLine("A", 800000) + PlayerLine("John Smith", 500000) + PlayerLine("D", 400000));
  v.Load();
  Play(v.door, 100000, 0, 400000);
  SaveScores(v.door);
  // At 100000 the caller falls below D's 400000 to last place. ShowStats still shows the caller
  // because currentPlayer followed the record.
  EXPECT_EQ(Names(v.Contents()), (std::vector<std::string>{"A", "D", "John Smith"}));
  EXPECT_EQ(v.door.table.currentPlayer, 3);
  ShowStats(v.door);
  EXPECT_NE(testing_support::ScreenRow(3).find("Score: $100,000"), std::string::npos);
}

// The caller is not in the file, so Load adds them. At 500000 they land after X and Y, the two
// equal scores already there.
TEST(SaveScores, ANewcomerRanksAfterEqualScores) {
  Visit v;
  WriteFile(kScoreFileName, Header() + PlayerLine("X", 500000) + PlayerLine("Y", 500000) + PlayerLine("Z", 1));
  v.Load();
  Play(v.door, 500000);
  SaveScores(v.door);
  EXPECT_EQ(Names(v.Contents()), (std::vector<std::string>{"X", "Y", "John Smith", "Z"}));
}

// Ann Old's record in Header() is 2000000. A tie keeps her name and date, and only 2000001 takes
// the record. allTimeScore equals the end score in both cases.
TEST(SaveScores, AllTimeRecordNeedsAHigherScore) {
  for (const double end : {2000000.0, 2000001.0}) {
    Visit v;
    WriteFile(kScoreFileName, Header());
    v.Load();
    Play(v.door, end, end - 500000);
    SaveScores(v.door);
    const ScoreHeader h = v.Contents().header;
    const bool beaten = end > 2000000;
    EXPECT_EQ(h.allTimeName, beaten ? "John Smith" : "Ann Old") << end;
    EXPECT_EQ(h.allTimeDate, beaten ? "03-20-1995" : "01-02-1995") << end;
    EXPECT_EQ(h.allTimeScore, end) << end;
  }
}

// The save reads the file again under the lock instead of writing its loaded copy. New Guy is
// kept, and the jackpot grows from the replaced file's 250000000 to 250010000.
TEST(SaveScores, KeepsWhatOtherNodesSavedMeanwhile) {
  Visit v;
  WriteFile(kScoreFileName, Header() + PlayerLine("A", 800000));
  v.Load();
  // Another node saves a visit and raises the jackpot while this one plays.
  WriteFile(kScoreFileName, NumberText(DayNumber("03-27-1995")) +
                                "\r\n250000000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n\"\",0\r\n"
                                "\"Jack Pot\",\"02-03-1995\",150000000\r\n" +
                                PlayerLine("New Guy", 900000, "03-20-1995") + PlayerLine("A", 800000));
  Play(v.door, 700000, 200000);
  SaveScores(v.door);
  const ScoreFileContents c = v.Contents();
  EXPECT_EQ(Names(c), (std::vector<std::string>{"New Guy", "A", "John Smith"}));
  EXPECT_EQ(c.header.superJackpot, 250010000);
}

// The file's jackpot was raised meanwhile, yet a win restarts the pot at 10000000 whatever it
// held. The winner's name, date and amount go into the header.
TEST(SaveScores, JackpotWinRestartsThePotAtTenMillion) {
  Visit v;
  WriteFile(kScoreFileName, Header());
  v.Load();
  WriteFile(kScoreFileName, "728744\r\n300000000\r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");  // raised meanwhile
  Play(v.door, 200500000, 200000000, 0);
  v.door.game.jackpotWon = true;
  v.door.game.jackpotWonAmount = 200000000;
  SaveScores(v.door);
  const ScoreHeader h = v.Contents().header;
  EXPECT_EQ(h.superJackpot, 10000000);
  EXPECT_EQ(h.jackpotWinnerName, "John Smith");
  EXPECT_EQ(h.jackpotWinnerDate, "03-20-1995");
  EXPECT_EQ(h.jackpotWinnerAmount, 200000000);
}

// The file read again at the save no longer holds the caller. The totals therefore start from this
// visit's 50000, not 200000 + 50000.
TEST(SaveScores, ACallerDroppedByAnotherNodesResetStartsTotalsAgain) {
  Visit v;
  WriteFile(kScoreFileName, Header() + PlayerLine("John Smith", 700000, "03-19-1995", 200000, 0));
  v.Load();
  WriteFile(kScoreFileName, Header());  // the week began elsewhere
  Play(v.door, 750000, 50000, 0);
  SaveScores(v.door);
  const PlayerRecord me = Record(v.Contents(), "John Smith");
  EXPECT_EQ(me.score, 750000);
  EXPECT_EQ(me.totalWinnings, 50000);
}

// Loading 500 players plus the caller gives 501 records, but only 500 are written and the lowest
// is dropped. At 10 the caller is the one dropped, and P1 leads. At 999950 the caller beats P1's
// 999900, so P500 at 950000 is dropped and P499 ends the list.
TEST(SaveScores, FiveHundredPlayersAndALowNewcomer) {
  std::string players;
  for (int i = 1; i <= 500; ++i) players += PlayerLine("P" + std::to_string(i), 1000000 - 100 * i);
  for (const double end : {10.0, 999950.0}) {
    Visit v;
    WriteFile(kScoreFileName, Header() + players);
    v.Load();
    EXPECT_EQ(v.door.table.playerCount, 501);
    Play(v.door, end);
    SaveScores(v.door);
    const ScoreFileContents c = v.Contents();
    ASSERT_EQ(c.players.size(), 500u);
    const bool kept = end > 100000;
    EXPECT_EQ(c.players[0].name, kept ? "John Smith" : "P1") << end;
    EXPECT_EQ(c.players[499].name, kept ? "P499" : "P500") << end;
    EXPECT_EQ(v.door.table.playerCount, 500);
  }
}

// The double quotes in the name are saved as apostrophes, in both the player line and the all-time
// record, so the quoted fields still parse.
TEST(SaveScores, ANameWithAQuoteKeepsTheFileReadable) {
  Visit v("Bob \"Ace\" Jones");
  WriteFile(kScoreFileName, Header());
  v.Load();
  Play(v.door, 2500000, 2000000);
  SaveScores(v.door);
  const ScoreFileContents c = v.Contents();
  EXPECT_EQ(Names(c), (std::vector<std::string>{"Bob 'Ace' Jones"}));
  EXPECT_EQ(c.header.allTimeName, "Bob 'Ace' Jones");
}

// GameOver saves, then silence at the scoreboard question ends the visit through an exit that
// saves again. The totals show one addition only: 1000 + 150000 = 151000, 2000 + 50000 = 52000,
// and a single jackpot step.
TEST(SaveScores, SavedOnceEvenWhenAnExitSavesAgain) {
  Visit v("John Smith", true);
  WriteFile(kScoreFileName, Header() + PlayerLine("John Smith", 500000, "03-19-1995", 1000, 2000));
  v.Load();
  Play(v.door, 600000, 150000, 50000);
  v.door.game.jackpotWon = false;
  v.port.incoming = "\r";  // past the game screen; then silence at the scoreboard question
  EXPECT_TRUE(testing_support::EndsVisit([&] { GameOver(v.door); }));
  EXPECT_NE(v.port.sent.find("No input in 3 minutes!"), std::string::npos);
  const ScoreFileContents c = v.Contents();
  EXPECT_EQ(c.header.superJackpot, 200010000);
  EXPECT_EQ(Record(c, "John Smith").totalWinnings, 151000);
  EXPECT_EQ(Record(c, "John Smith").totalLosses, 52000);
}

// The file is removed between load and save. The visit ends with one log line, and the save does
// not create the file again.
TEST(SaveScores, MissingFileEndsTheVisitUnsaved) {
  Visit v;
  WriteFile(kScoreFileName, Header());
  v.Load();
  std::remove(kScoreFileName);
  Play(v.door, 600000);
  EXPECT_TRUE(testing_support::EndsVisit([&] { SaveScores(v.door); }));
  EXPECT_EQ(v.ErrorLog(), "Error: JACKPOTR.SCO file not found on 03-20-1995 at 14:05:09\r\n");
  EXPECT_FALSE(pc::FileExists(kScoreFileName));
}

// A line that fails to parse at save time ends the visit with an error line, and the file's bytes
// stay exactly as they were.
TEST(SaveScores, MalformedFileAtTheSaveIsLeftAlone) {
  Visit v;
  WriteFile(kScoreFileName, Header());
  v.Load();
  const std::string bad = Header() + "\"A\",\"x\",1,2\r\n";
  WriteFile(kScoreFileName, bad);
  Play(v.door, 600000);
  EXPECT_TRUE(testing_support::EndsVisit([&] { SaveScores(v.door); }));
  EXPECT_EQ(v.ErrorLog(), "Jackpotter! ERROR 62 at line 102 on 03-20-1995 at 14:05:09\r\n");
  EXPECT_EQ(v.File(), bad);
}

// A lock held by another handle blocks the load or the save. A DenyWrite hold blocks the save, and
// a DenyReadWrite hold blocks the load too. The visit waits at least bound_ms, but less than five
// seconds more, then ends with one conflict line, the file unchanged and nothing marked saved.
TEST(SaveScores, AHoldThatNeverEndsIsASharingConflictAfterTheWait) {
  struct Case {
    const char* what;
    host::Sharing other_node;  // the lock another node keeps
    bool at_load;
    int bound_ms;
  };
  for (const Case& c : {Case{"save behind a loading node", host::Sharing::DenyWrite, false, kSaveWaitMs},
                        Case{"load behind a saving node", host::Sharing::DenyReadWrite, true, kLoadWaitMs}}) {
    SCOPED_TRACE(c.what);
    Visit v;
    WriteFile(kScoreFileName, Header());
    // In the load case, Load runs inside the timed call so that its wait is the one measured.
    if (!c.at_load) v.Load();
    const std::string before = v.File();
    host::File other_node = LockScoreFile(c.other_node, 0);
    Play(v.door, 600000);
    const std::int64_t start = host::NowMs();
    EXPECT_TRUE(testing_support::EndsVisit([&] {
      if (c.at_load) v.Load();
      SaveScores(v.door);
    }));
    const std::int64_t waited = host::NowMs() - start;
    EXPECT_GE(waited, c.bound_ms);
    EXPECT_LT(waited, c.bound_ms + 5000);
    const std::string log = v.ErrorLog();
    EXPECT_EQ(log.rfind("ERROR: JACKPOTR.SCO (LOCKED by another process) on 03-20-1995 at 14:0", 0), 0u) << log;
    // The only CRLF is the last two characters, so the error was logged once.
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;  // one line: no second wait, no second entry
    EXPECT_EQ(v.File(), before);
    EXPECT_FALSE(v.door.game.saved);
  }
}

TEST(SaveScores, ASaveWaitsOutAHoldLongerThanSecondsAndLands) {
  // Nodes that hang up together save one after the other; the last in the
  // queue waits seconds. Real time here, as another process would take it.
  Visit v;
  host::clock::UseOffset(host::clock::ParseLocal("1995-03-20 14:05:09"));
  WriteFile(kScoreFileName, Header());
  v.Load();
  // The hold sits behind a pointer that the other thread closes after 3000 ms, while SaveScores is
  // still waiting on this thread.
  auto other_node = std::make_unique<host::File>(
      LockScoreFile(host::Sharing::DenyReadWrite, 0));
  std::thread lets_go([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    other_node->Close();
  });
  Play(v.door, 600000);
  const bool ended = testing_support::EndsVisit([&] { SaveScores(v.door); });
  // Joining first makes sure the hold is closed before the results are checked.
  lets_go.join();
  EXPECT_FALSE(ended) << v.ErrorLog();
  EXPECT_TRUE(v.door.game.saved);
  ASSERT_EQ(v.Contents().players.size(), 1u);
  EXPECT_EQ(v.Contents().players[0].score, 600000);
  EXPECT_FALSE(std::filesystem::exists("JackPotr.ERR"));
}

// A final score of 0 shows "You are Broke!" instead of "Game Over!", and the visit still counts as
// played today.
TEST(GameOver, BrokeCallerIsToldAndTheDayCounts) {
  Visit v("Kim Lee", true);
  WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 0, "03-19-1995"));
  v.Load();
  v.door.game.turnNumber = 0;  // the round returned at once
  v.door.game.currentScore = 0;
  // The "n" answers the scoreboard question. The extra ENTER is there only in case a prompt wants
  // one.
  v.port.incoming = "n";  // no scoreboard; ENTER not even needed
  v.port.incoming += "\r";
  EXPECT_FALSE(testing_support::EndsVisit([&] { GameOver(v.door); }));
  EXPECT_EQ(v.port.sent.find("Game Over!"), std::string::npos);
  EXPECT_NE(v.port.sent.find("You are Broke!"), std::string::npos);
  EXPECT_EQ(Record(v.Contents(), "Kim Lee").lastPlayed, "03-20-1995");
}

// Whether "You are Broke!" appears depends on the final score alone. It appears for 0 whether the
// caller started at 500000 or at 0, and not for 1.
TEST(GameOver, BrokeIsTheVisitsFinalScore) {
  for (const auto& [start, end, told] : std::vector<std::tuple<double, double, bool>>{
           {500000, 0, true}, {0, 0, true}, {500000, 1, false}}) {
    Visit v("Kim Lee", true);
    WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", start, "03-19-1995"));
    v.Load();
    Play(v.door, end, 0, start - end);
    v.port.incoming = "\rn\r";
    EXPECT_FALSE(testing_support::EndsVisit([&] { GameOver(v.door); }));
    EXPECT_EQ(v.port.sent.find("You are Broke!") != std::string::npos, told) << start << " to " << end;
  }
}

// The input is the ENTER past the game screen, then the answer, then the ENTER that leaves the
// board. An empty answer or "y" shows the board, and "n" skips it. "Sorting scores......" is
// erased with 20 backspace, space, backspace steps.
TEST(GameOver, EnterShowsTheBoardAndNSkipsIt) {
  for (const std::string answer : {"\r", "y\r", "n\r"}) {
    Visit v("Kim Lee", true);
    WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 500000, "03-19-1995"));
    v.Load();
    Play(v.door, 520000, 40000, 20000);
    v.port.incoming = "\r" + answer + "\r";
    EXPECT_FALSE(testing_support::EndsVisit([&] { GameOver(v.door); }));
    const std::string& sent = v.port.sent;
    const bool board = answer != "n\r";
    EXPECT_NE(sent.find("Game Over!"), std::string::npos);
    std::string erased;
    for (int i = 0; i < 20; ++i) erased += "\b \b";
    EXPECT_NE(sent.find("Sorting scores......" + erased), std::string::npos);
    EXPECT_NE(sent.find("? "), std::string::npos);
    EXPECT_EQ(sent.find("Jackpotter! Game Scoreboard") != std::string::npos, board) << answer;
    EXPECT_EQ(sent.find("to return to ") != std::string::npos, board) << answer;
    EXPECT_EQ(Record(v.Contents(), "Kim Lee").score, 520000);
  }
}

// What lies beside the score file (a node's leftover; a link another user
// put there, tests/scores/links_test.cpp) is no obstacle and is not written
// through; it is not ours to remove either.
TEST(SaveScores, WhatLiesBesideTheScoreFileIsNeitherInTheWayNorWrittenThrough) {
  // The leftover is read-only, yet the save still lands. The leftover keeps its content and is not
  // removed, and the lock file JACKPOTR.LCK stays after the save.
  Visit v;
  WriteFile(kScoreFileName, Header());
  WriteFile("JACKPOTR.CFG", "configuration");
  WriteFile("JACKPOTR.SCO.new", "half a file");
  chmod("JACKPOTR.SCO.new", 0444);
  v.Load();
  Play(v.door, 600000);
  SaveScores(v.door);
  EXPECT_EQ(Names(v.Contents()), (std::vector<std::string>{"John Smith"}));
  EXPECT_EQ(testing_support::ReadFile("JACKPOTR.SCO.new"), "half a file");
  EXPECT_EQ(testing_support::FileNames("."), (std::vector<std::string>{"JACKPOTR.CFG", "JACKPOTR.LCK", "JACKPOTR.SCO", "JACKPOTR.SCO.new"}));
}
