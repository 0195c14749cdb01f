// Several nodes on one score file: no save lost, no half-written file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>

#include "scores/hall_of_fame.h"
#include "scores/shared_file.h"
#include "setup/setup.h"
#include "scores_support.h"

using namespace scores_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

constexpr double kStartJackpot = 200000000;

// A node's Door for saves without a screen or a caller's line.
std::unique_ptr<Door> NodeDoor(const std::string& caller) {
  auto door = std::make_unique<Door>();
  door->visit.localMode = 1;
  door->visit.localScreenOn = 0;
  door->visit.callerName = caller;
  door->todayText = "03-20-1995";
  door->todayNumber = DayNumber(door->todayText);
  return door;
}

// One more visit of the node's caller, saved.
void SaveVisit(Door& door, double end_score, double won, double lost) {
  door.game = VisitValues{};
  door.game.currentScore = end_score;
  door.game.visitWinnings = won;
  door.game.visitLosses = lost;
  door.game.turnNumber = 20;
  SaveScores(door);
}

// Runs body in a child process, which ends with 0 when body returned.
template <class F>
pid_t Spawn(F body) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  int code = 0;
  try {
    body();
  } catch (const DoorExit&) {
    code = 3;
  } catch (...) {
    code = 4;
  }
  _exit(code);  // no test teardown in the child: the scratch directory is the parent's
}

int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const PlayerRecord* Find(const ScoreFileContents& c, const std::string& name) {
  for (const auto& p : c.players)
    if (p.name == name) return &p;
  return nullptr;
}

// The score file after every node saved `saves` visits, each winning 1000
// and losing 10: no log line, every save counted in the jackpot and in each
// node's record.
ScoreFileContents ExpectEverySave(const Visit& v, int nodes, int saves) {
  EXPECT_FALSE(std::filesystem::exists("JackPotr.ERR")) << v.ErrorLog();
  const ScoreFileContents c = v.Contents();
  EXPECT_EQ(c.header.superJackpot, kStartJackpot + nodes * saves * 10000.0);
  EXPECT_EQ(c.players.size(), std::size_t(nodes));
  for (int n = 1; n <= nodes; ++n) {
    const PlayerRecord* p = Find(c, "Node " + std::to_string(n));
    EXPECT_NE(p, nullptr) << n;
    if (p == nullptr) continue;
    EXPECT_EQ(p->totalWinnings, saves * 1000.0) << n;
    EXPECT_EQ(p->totalLosses, saves * 10.0) << n;
  }
  return c;
}

// Many nodes taking turns on the lock: on a loaded or emulated machine a
// node may wait seconds for its turn, which is no conflict. The patience
// goes back as the test ends.
class TakingTurns {
 public:
  TakingTurns() { host::SetVirtualLockPatienceMs(60000); }
  ~TakingTurns() { host::SetVirtualLockPatienceMs(previous_); }
  TakingTurns(const TakingTurns&) = delete;
  TakingTurns& operator=(const TakingTurns&) = delete;

 private:
  const int previous_ = host::VirtualLockPatienceMs();
};

}  // namespace

TEST(Nodes, SixteenNodesSavingAtOnceLoseNothing) {
  TakingTurns turns;
  constexpr int kNodes = 16, kSaves = 50;
  Visit v;
  WriteFile(kScoreFileName, Header());
  std::vector<pid_t> nodes;
  for (int n = 1; n <= kNodes; ++n) {
    nodes.push_back(Spawn([n] {
      auto door = NodeDoor("Node " + std::to_string(n));
      door->visit.ansiBulletinPath = "JACKPOT.ANS";
      door->visit.asciiBulletinPath = "JACKPOT.ASC";
      for (int s = 0; s < kSaves; ++s) SaveVisit(*door, 500000 + 1000 * n + s, 1000, 10);
    }));
  }
  for (const pid_t pid : nodes) EXPECT_EQ(ExitCode(pid), 0);

  const ScoreFileContents c = ExpectEverySave(v, kNodes, kSaves);
  ASSERT_EQ(c.players.size(), std::size_t(kNodes));
  for (int n = 1; n <= kNodes; ++n) {
    const PlayerRecord* p = Find(c, "Node " + std::to_string(n));
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(p->score, 500000 + 1000 * n + kSaves - 1) << n;
    EXPECT_EQ(c.players[std::size_t(kNodes - n)].name, p->name);  // ranked
  }
  // The bulletins were written under the same lock: they show the last save.
  PlayerTable table;
  table.playerCount = kNodes;
  for (int i = 0; i < kNodes; ++i) table.at(i + 1) = c.players[std::size_t(i)];
  EXPECT_EQ(ReadFile("JACKPOT.ANS"), AnsiBulletinText(c.header, table));
  EXPECT_EQ(ReadFile("JACKPOT.ASC"), TextBulletinText(c.header, table));
}

// A clean-up job or a group member removing *.LCK, or putting a new file in
// its place, while nodes save: every save still merges into the last one.
TEST(Nodes, SavesLoseNothingWhileTheLockFileIsRemovedOrReplaced) {
  TakingTurns turns;
  constexpr int kNodes = 8, kSaves = 40;
  Visit v;
  WriteFile(kScoreFileName, Header());
  const pid_t cleaner = Spawn([] {
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> pause_us(0, 3000);
    // A bounded while: on a slow machine (a sanitizer, an emulator) a save
    // outlasts the pause, and endless churn would starve every node.
    for (int round = 0; round < 2000; ++round) {
      if (round % 2 == 0) {
        ::unlink(kScoreLockFileName);
      } else {
        WriteFile("lock.new", "");
        std::filesystem::rename("lock.new", kScoreLockFileName);
      }
      usleep(static_cast<useconds_t>(pause_us(random)));
    }
  });
  std::vector<pid_t> nodes;
  for (int n = 1; n <= kNodes; ++n)
    nodes.push_back(Spawn([n] {
      auto door = NodeDoor("Node " + std::to_string(n));
      for (int s = 0; s < kSaves; ++s) SaveVisit(*door, 500000 + n, 1000, 10);
    }));
  for (const pid_t pid : nodes) EXPECT_EQ(ExitCode(pid), 0);
  kill(cleaner, SIGKILL);
  ExitCode(cleaner);
  ExpectEverySave(v, kNodes, kSaves);
}

// A clean-up job puts a new lock file in place while the sysop's new season
// holds the old one, and a node saves under the new one before the season's
// fresh file goes in: the season archives again, so that save is kept.
TEST(Nodes, ANewSeasonWhoseLockFileIsReplacedKeepsWhatANodeSavedMeanwhile) {
  Visit v;
  WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 650000, "03-20-1995"));
  int names = 0;
  host::SetNewNameLetters([&names] {
    // The season's first replacement is about to be made: its archive is.
    if (names++ == 0) {
      WriteFile("lock.new", "");
      std::filesystem::rename("lock.new", kScoreLockFileName);
      SaveVisit(*NodeDoor("Node 1"), 512000, 12000, 0);
    }
    return std::string(7, 'a') + static_cast<char>('a' + names);
  });
  const NewSeason season = StartNewSeason();
  host::SetNewNameLetters({});
  const ScoreFileContents archived = ParseScoreFile(ReadFile(season.archive));
  const PlayerRecord* node = Find(archived, "Node 1");
  ASSERT_NE(node, nullptr) << ReadFile(season.archive);
  EXPECT_EQ(node->totalWinnings, 12000);
  EXPECT_NE(Find(archived, "Kim Lee"), nullptr);
  EXPECT_TRUE(ParseScoreFile(ReadFile(kScoreFileName)).players.empty());
  // Only the archive of what was there last is left.
  int archives = 0;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    archives += entry.path().filename().string().starts_with("JACKPOTR-");
  EXPECT_EQ(archives, 1);
}

TEST(Nodes, ANodeKilledWhileSavingLeavesTheOldOrTheNewFile) {
  Visit v;
  WriteFile(kScoreFileName, Header());
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 8000);
  double saves_seen = 0;
  for (int round = 0; round < 300; ++round) {
    const pid_t pid = Spawn([] {
      auto door = NodeDoor("Unlucky Node");
      for (;;) SaveVisit(*door, 500000, 1, 0);  // every save: one more dollar won, one jackpot step
    });
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(pid, SIGKILL);
    ExitCode(pid);

    ScoreFileContents c;
    ASSERT_NO_THROW(c = v.Contents()) << "round " << round;
    const PlayerRecord* p = Find(c, "Unlucky Node");
    const double saves = p == nullptr ? 0 : p->totalWinnings;
    ASSERT_EQ(c.header.superJackpot, kStartJackpot + 10000 * saves) << "round " << round;
    ASSERT_GE(saves, saves_seen) << "round " << round;
    saves_seen = saves;
  }
  // Whatever the kills left behind, the next save goes through.
  const pid_t last = Spawn([] { SaveVisit(*NodeDoor("Unlucky Node"), 500000, 1, 0); });
  EXPECT_EQ(ExitCode(last), 0) << v.ErrorLog();
  const ScoreFileContents after = v.Contents();
  const PlayerRecord* p = Find(after, "Unlucky Node");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->totalWinnings, saves_seen + 1);
  RecordProperty("saves_before_kills", static_cast<int>(saves_seen));
}

TEST(Nodes, ASaveThatWaitedWhileTheFileWasReplacedReadsTheNewOne) {
  Visit v;
  WriteFile(kScoreFileName, Header());
  v.Load();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t other = Spawn([&] {
    // Another node's save: hold the lock, then put a new file in place.
    host::File hold = LockScoreFile(host::Sharing::DenyReadWrite, 0);
    ASSERT_EQ(write(ready[1], "x", 1), 1);
    usleep(100000);
    WriteFile("other.new", Header() + PlayerLine("Other Caller", 900000, "03-20-1995"));
    std::filesystem::rename("other.new", kScoreFileName);
  });
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  v.door.game.currentScore = 600000;
  SaveScores(v.door);
  EXPECT_EQ(ExitCode(other), 0);
  const ScoreFileContents c = v.Contents();
  ASSERT_EQ(c.players.size(), 2u);
  EXPECT_EQ(c.players[0].name, "Other Caller");
  EXPECT_EQ(c.players[1].name, "John Smith");
  close(ready[0]);
  close(ready[1]);
}

namespace {

// A reset due on 03-20-1995 over a week of three players.
std::string DueScoreFile() {
  return NumberText(DayNumber("03-20-1995")) +
         "\r\n250000000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n\"Old Leader\",800000\r\n"
         "\"Jack Pot\",\"02-03-1995\",150000000\r\n" +
         PlayerLine("Top Dog", 912500, "03-18-1995") + PlayerLine("Kim Lee", 600000) + PlayerLine("Low Guy", 100);
}

const std::string kEndedWeek = "\"03-13-1995\",\"03-19-1995\",\"Top Dog\",912500,250000000,3\r\n";

}  // namespace

TEST(Nodes, NodesResettingTheSameWeekAtOnceAddOneLineToTheHallOfFame) {
  TakingTurns turns;
  constexpr int kNodes = 4, kRounds = 25;
  Visit v;
  for (int round = 0; round < kRounds; ++round) {
    WriteFile(kHallOfFameFileName, "");
    WriteFile(kScoreFileName, DueScoreFile());
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> nodes;
    for (int n = 1; n <= kNodes; ++n) {
      nodes.push_back(Spawn([&go, n] {
        close(go[1]);
        char byte;
        if (read(go[0], &byte, 1) != 0) _exit(5);  // every node starts when the pipe closes
        auto door = NodeDoor("Node " + std::to_string(n));
        LoadPlayerTable(*door);
      }));
    }
    close(go[0]);
    close(go[1]);
    for (const pid_t pid : nodes) EXPECT_EQ(ExitCode(pid), 0) << "round " << round;
    ASSERT_EQ(ReadFile(kHallOfFameFileName), kEndedWeek) << "round " << round;
    // One reset: a second would have found the table empty and lost the leader.
    ASSERT_EQ(v.Contents().header.lastWeekName, "Top Dog") << "round " << round;
  }
  EXPECT_FALSE(std::filesystem::exists("JackPotr.ERR")) << v.ErrorLog();
}

TEST(Nodes, AResetThatFailsLeavesTheHallOfFameAsItWas) {
  Visit v;
  const std::string earlier = "\"03-06-1995\",\"03-12-1995\",\"Smith, John Q.\",750000,240000000,1\r\n";
  WriteFile(kHallOfFameFileName, earlier);
  WriteFile(kScoreFileName, DueScoreFile());
  // The reset's new score file passes the file-size limit: a full disk.
  const pid_t node = Spawn([] {
    host::WritesFailPastSizeLimit();
    const rlimit small{64, 64};
    setrlimit(RLIMIT_FSIZE, &small);
    LoadPlayerTable(*NodeDoor("Kim Lee"));
  });
  EXPECT_EQ(ExitCode(node), 3);  // the visit ended in the error trap
  EXPECT_EQ(ReadFile(kScoreFileName), DueScoreFile());
  EXPECT_EQ(ReadFile(kHallOfFameFileName), earlier);
  EXPECT_NE(v.ErrorLog().find("110"), std::string::npos) << v.ErrorLog();

  // The next visit resets, and the week is remembered once.
  const pid_t next = Spawn([] { LoadPlayerTable(*NodeDoor("Kim Lee")); });
  EXPECT_EQ(ExitCode(next), 0);
  EXPECT_EQ(ReadFile(kHallOfFameFileName), earlier + kEndedWeek);
}
