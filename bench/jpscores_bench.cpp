// bench/jpscores_bench.cpp: what jpscores costs with a full score file.
// Prints, for 500 players: the median time of the whole program (start,
// locked read, page or JSON, the file replaced), wall and CPU, and of its
// work in memory alone, and the size of the page and of the JSON; and the
// instructions of one page's run (no league) under callgrind, when valgrind
// is installed.
//
//   bench_jpscores_bench [runs]      (default 41)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/format.h"
#include "support/bench_support.h"
#include "webscores/webscores.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string FullScoreFile() {
  std::string text =
      "727000\r\n100000000\r\n\"All Time\",\"01-02-1995\",90000000\r\n\"Last Week\",2500000\r\n"
      "\"Jack Pot\",\"02-03-1995\",150000000\r\n";
  for (int i = 1; i <= 500; ++i)
    text += "\"Player Number " + std::to_string(i) + "\",\"03-20-1995\"," + NumberText(5000000 - 9000 * i) + "," +
            NumberText(10000 * i) + "," + NumberText(500 * i) + "\r\n";
  return text;
}

struct ProgramTime {
  double wall_ms, cpu_ms;  // the CPU time does not grow when other work crowds the machine
};

double Ms(const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; }

ProgramTime RunProgram(const char* format) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl(JPSCORES_BIN, JPSCORES_BIN, format, "-o", format, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double wall_ms = Ms(Clock::now() - start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "jpscores %s failed\n", format);
    std::exit(1);
  }
  return {wall_ms, Ms(usage.ru_utime) + Ms(usage.ru_stime)};
}

// The instructions of one run writing the page, counted by callgrind; -1
// without valgrind or when the run failed.
long long PageInstructions() {
  if (!bench::HaveProgram("valgrind")) return -1;
  const std::string log = "callgrind.log";
  const pid_t pid = fork();
  if (pid == 0) {
    bench::ExecVector(bench::Counted(log, {JPSCORES_BIN, "html", "-o", "html"}));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const long long instructions = bench::CountedInstructions(log);
  std::filesystem::remove(log);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? instructions : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
  const auto dir = std::filesystem::temp_directory_path() / ("jpscores_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::ofstream("JACKPOTR.SCO", std::ios::binary) << FullScoreFile();

  std::vector<double> html_program, json_program, html_cpu, json_cpu, html_memory, json_memory;
  std::size_t page_bytes = 0, json_bytes = 0;
  for (int i = 0; i < runs; ++i) {  // interleaved, so a busy moment hits all four alike
    const ProgramTime html = RunProgram("html");
    const ProgramTime json_run = RunProgram("json");
    html_program.push_back(html.wall_ms);
    html_cpu.push_back(html.cpu_ms);
    json_program.push_back(json_run.wall_ms);
    json_cpu.push_back(json_run.cpu_ms);
    auto start = Clock::now();
    const std::string page = ScoreboardPage(ReadScoreFileShared(), LeagueBulletin{});
    html_memory.push_back(Ms(Clock::now() - start));
    start = Clock::now();
    const std::string json = ScoreboardJson(ReadScoreFileShared());
    json_memory.push_back(Ms(Clock::now() - start));
    page_bytes = page.size();
    json_bytes = json.size();
  }
  std::printf("jpscores, 500 players, median of %d runs\n", runs);
  std::printf("  html: whole program %.2f ms (%.2f ms of CPU), read and build in memory %.2f ms, page %zu bytes\n",
              Median(html_program), Median(html_cpu), Median(html_memory), page_bytes);
  std::printf("  json: whole program %.2f ms (%.2f ms of CPU), read and build in memory %.2f ms, JSON %zu bytes\n",
              Median(json_program), Median(json_cpu), Median(json_memory), json_bytes);
  std::printf("  html: %lld instructions a run (callgrind; the board in no league)\n", PageInstructions());
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
