// bench/save_bench.cpp: the cost of saving a visit into a full score file.
// Prints: the time of one full save with 500 players (re-read, merge, sort,
// write flushed to the disk, both bulletins), the part of it that is work in
// memory, and the saves per second that 16 nodes saving at once reach
// together.
//
//   bench_save_bench [saves-per-node]      (default 50)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/format.h"
#include "host/clock.h"
#include "scores/dayofwk.h"
#include "scores/scores.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kNodes = 16;

std::string FullScoreFile() {
  std::string text = NumberText(DayNumber(host::DateText()) + 7) +
                     "\r\n100000000\r\n\"All Time\",\"01-02-1995\",90000000\r\n\"Last Week\",2500000\r\n"
                     "\"Jack Pot\",\"02-03-1995\",150000000\r\n";
  for (int i = 1; i <= 500; ++i)
    text += "\"Player Number " + std::to_string(i) + "\",\"03-20-1995\"," + NumberText(5000000 - 9000 * i) +
            "," + NumberText(10000 * i) + "," + NumberText(500 * i) + "\r\n";
  return text;
}

std::unique_ptr<Door> NodeDoor(const std::string& caller) {
  auto door = std::make_unique<Door>();
  door->visit.localMode = 1;
  door->visit.callerName = caller;
  door->visit.ansiBulletinPath = "JACKPOT.ANS";
  door->visit.asciiBulletinPath = "JACKPOT.ASC";
  door->todayText = host::DateText();
  door->todayNumber = DayNumber(door->todayText);
  return door;
}

// One visit of the node's caller, ending somewhere in the middle of the board.
void SaveOnce(Door& door, int n) {
  door.game = VisitValues{};
  door.game.currentScore = 500000 + 7919.0 * (n % 500);
  door.game.visitWinnings = 1000;
  SaveScores(door);
}

// The save without the disk: parse, merge, sort, format of file and bulletins.
double InMemoryMs(const std::string& file, int rounds) {
  auto door = NodeDoor("Bench Caller");
  const auto start = Clock::now();
  std::size_t bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    const ScoreFileContents contents = ParseScoreFile(file);
    door->table.playerCount = 0;
    for (const auto& p : contents.players) door->table.at(++door->table.playerCount) = p;
    door->table.at(++door->table.playerCount) = {"Bench Caller", "03-20-1995", 500000.0 + r, 0, 0};
    door->table.currentPlayer = door->table.playerCount;
    SortPlayers(door->table);
    door->table.playerCount = 500;
    bytes += ScoreFileText(contents.header, door->table, 500).size() +
             AnsiBulletinText(contents.header, door->table).size() +
             TextBulletinText(contents.header, door->table).size();
  }
  if (bytes == 0) std::puts("");  // keeps the work from being optimised away
  return Ms(Clock::now() - start) / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const int saves_per_node = argc > 1 ? std::atoi(argv[1]) : 50;
  char tmpl[] = "/tmp/jpsavebench.XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::filesystem::current_path(dir);
  const std::string file = FullScoreFile();
  std::ofstream(kScoreFileName, std::ios::binary) << file;

  std::printf("in memory (parse, merge, sort, format x3): %.3f ms per save\n", InMemoryMs(file, 200));

  {
    auto door = NodeDoor("Bench Caller");
    const int rounds = 100;
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) SaveOnce(*door, r);  // the file keeps 500 players
    std::printf("one node, full save with 500 players: %.3f ms per save\n",
                Ms(Clock::now() - start) / rounds);
  }

  std::ofstream(kScoreFileName, std::ios::binary) << file;
  const auto start = Clock::now();
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNodes; ++n) {
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        auto door = NodeDoor("Node " + std::to_string(n + 1));
        for (int s = 0; s < saves_per_node; ++s) SaveOnce(*door, n * 31 + s);
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
    nodes.push_back(pid);
  }
  int failed = 0;
  for (const pid_t pid : nodes) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  const double seconds = Ms(Clock::now() - start) / 1000;
  const int saves = kNodes * saves_per_node;
  std::printf("%d nodes saving at once: %d saves in %.2f s = %.0f saves per second together (%d nodes failed)\n",
              kNodes, saves, seconds, saves / seconds, failed);

  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return failed == 0 ? 0 : 1;
}
