// bench/save_pileup_bench.cpp: many nodes whose callers hang up at the same
// instant, each saving its visit into one score file of 500 players.
// Prints: the saves that landed and the saves lost (the goal is none), and
// when the last node had saved and ended, counted from the hang-up.
//
//   bench_save_pileup_bench [nodes]      (default 1000)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/format.h"
#include "console/console.h"
#include "host/clock.h"
#include "scores/dayofwk.h"
#include "scores/scores.h"
#include "support/bench_support.h"

namespace {

constexpr double kStartJackpot = 100000000;

std::string FullScoreFile() {
  std::string text = NumberText(DayNumber(host::DateText()) + 7) + "\r\n" + NumberText(kStartJackpot) +
                     "\r\n\"All Time\",\"01-02-1995\",90000000\r\n\"Last Week\",2500000\r\n"
                     "\"Jack Pot\",\"02-03-1995\",150000000\r\n";
  for (int i = 1; i <= 500; ++i)
    text += "\"Player Number " + std::to_string(i) + "\",\"03-20-1995\"," + NumberText(5000000 - 9000 * i) +
            "," + NumberText(10000 * i) + "," + NumberText(500 * i) + "\r\n";
  return text;
}

// One node: waits for the hang-up (the pipe closing), then saves as the
// carrier-loss exit does. Exits 0 when the visit was saved.
[[noreturn]] void Node(int n, int hang_up) {
  int code = 1;
  try {
    Door door;
    door.visit.localMode = 1;
    door.visit.callerName = "Caller Number " + std::to_string(n);
    door.visit.ansiBulletinPath = "JACKPOT.ANS";
    door.visit.asciiBulletinPath = "JACKPOT.ASC";
    door.todayText = host::DateText();
    door.todayNumber = DayNumber(door.todayText);
    door.game.currentScore = 500000 + 7919.0 * (n % 500);
    door.game.visitWinnings = 1000;
    door.game.turnNumber = 20;
    char byte;
    [[maybe_unused]] const ssize_t got = read(hang_up, &byte, 1);
    SaveScores(door);
    if (door.game.saved) code = 0;
  } catch (...) {
  }
  _exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  const int nodes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  char tmpl[] = "/tmp/jppileup.XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::filesystem::current_path(dir);
  std::ofstream(kScoreFileName, std::ios::binary) << FullScoreFile();

  int hang_up[2];
  if (pipe(hang_up) != 0) return 1;
  std::vector<pid_t> pids;
  for (int n = 0; n < nodes; ++n) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(hang_up[1]);
      Node(n + 1, hang_up[0]);
    }
    if (pid < 0) {
      std::fprintf(stderr, "fork failed after %d nodes\n", n);
      break;
    }
    pids.push_back(pid);
  }
  close(hang_up[0]);
  const auto start = bench::Clock::now();
  close(hang_up[1]);  // every caller hangs up now

  int saved = 0;
  std::vector<double> ended;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    int status = 0;
    if (wait(&status) < 0) break;
    ended.push_back(bench::Ms(bench::Clock::now() - start) / 1000);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++saved;
  }
  const ScoreFileContents after = ParseScoreFile(
      [] {
        std::ifstream in(kScoreFileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
      }());
  const long in_file = std::lround((after.header.superJackpot - kStartJackpot) / 10000);
  std::string log;
  if (std::ifstream in("JackPotr.ERR", std::ios::binary); in) log.assign(std::istreambuf_iterator<char>(in), {});
  const auto locked = std::count(log.begin(), log.end(), '\n');

  std::printf("%zu nodes hanging up at once, each saving into a file of 500 players:\n", pids.size());
  std::printf("  saves landed: %d (the file counts %ld), saves lost: %zu (%ld error log lines)\n", saved, in_file,
              pids.size() - static_cast<std::size_t>(saved), static_cast<long>(locked));
  std::printf("  nodes ended after the hang-up: median %.2f s, last %.2f s\n", bench::Median(ended),
              ended.empty() ? 0.0 : ended.back());

  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return saved == static_cast<int>(pids.size()) ? 0 : 1;
}
