// bench/door_bench.cpp: what a caller and a sysop's machine see of the door.
// Prints: exec to first byte, write calls per burst, idle CPU and wake-ups at
// a prompt, and peak memory of a visit; and the CPU the waits of the usage
// screen and of DelayTicks(100) cost.
//
//   bench_door_bench [idle-seconds]      (default 60)
//   JACKPOTR_BASELINE=/path/to/other/jackpotr taskset -c 1 bench_door_bench
//     compares the start-up of another build, in interleaved runs
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "support/bench_support.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;

using bench::Door;

const char* const kTrace = "/tmp/jpbench.trace";

// With traced, the door runs under strace counting its write calls.
Door Start(const std::string& dir, bool traced = false, const char* program = JACKPOTR_BIN,
           bool real_clock = false) {
  return bench::StartOnSocket(dir, [&] {
    if (real_clock) {
      unsetenv("JACKPOTR_CLOCK");
    } else {
      setenv("JACKPOTR_CLOCK", "2026-12-15 10:00:00", 1);
    }
    // The figures of a line as a modem caller gets it: no charset question,
    // no pacing (bench_line_bench measures those).
    setenv("JACKPOTR_CHARSET", "cp437", 1);
    setenv("JACKPOTR_PACE", "off", 1);
    const std::string drop = dir + "/DOOR32.SYS";
    if (traced)
      execlp("strace", "strace", "-f", "-qq", "--seccomp-bpf", "-e",
             "trace=write,writev,pwrite64,send,sendto,sendmsg,poll,ppoll", "-o", kTrace, JACKPOTR_BIN,
             "JACKPOTR.CFG", drop.c_str(), nullptr);
    execl(program, "jackpotr", "JACKPOTR.CFG", drop.c_str(), nullptr);
  });
}

// Reads what arrives until the line has been quiet for quiet_ms.
std::string Drain(int fd, int quiet_ms) {
  std::string got;
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) return got;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

long ProcField(pid_t pid, const std::string& file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

// Calls the traced door has made so far: the writes to the caller's socket
// (descriptor 3), or the polls.
long TracedCalls(bool polls) {
  std::ifstream in(kTrace);
  long lines = 0;
  for (std::string line; std::getline(in, line);) {
    const bool poll = line.find("poll(") != std::string::npos;
    if (polls ? poll : !poll && line.find("(3, ") != std::string::npos) ++lines;
  }
  return lines;
}
long WriteCalls(pid_t) { return TracedCalls(false); }
long PollCalls() { return TracedCalls(true); }

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15; ++i) {
    fields >> f;
    if (i == 14) utime = std::atol(f.c_str());
    if (i == 15) stime = std::atol(f.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long Wakeups(pid_t pid) {
  return ProcField(pid, "status", "voluntary_ctxt_switches:") +
         ProcField(pid, "status", "nonvoluntary_ctxt_switches:");
}

// Sends keys, waits for the answer to finish, and counts the write calls.
long Burst(Door& door, const std::string& keys, std::size_t* bytes) {
  const long before = WriteCalls(door.pid);
  if (write(door.socket, keys.data(), keys.size()) < 0) return -1;
  *bytes = Drain(door.socket, 400).size();
  return WriteCalls(door.pid) - before;
}

struct StartUp {
  double firstByteMs = -1;  // exec to the first byte on the caller's line
  double cpuMs = -1;        // CPU from exec until the opening screen's prompt has arrived
};

// One start of the door, up to the opening screen's prompt.
StartUp MeasureStartUp(const std::string& dir, const char* program) {
  Door door = Start(dir, false, program, true);  // the real clock, as a BBS runs the door
  StartUp figures;
  std::string got;
  char buf[4096];
  while (got.find("] to continue...") == std::string::npos) {
    pollfd p{door.socket, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = read(door.socket, buf, sizeof buf);
    if (n <= 0) break;
    if (got.empty()) figures.firstByteMs = Ms(Clock::now() - door.started);
    got.append(buf, static_cast<std::size_t>(n));
  }
  kill(door.pid, SIGKILL);  // the door then waits at the prompt: what it used is start-up
  rusage usage{};
  wait4(door.pid, nullptr, 0, &usage);
  close(door.socket);
  figures.cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  return figures;
}

// Start-up figures of this build and, when JACKPOTR_BASELINE names another
// jackpotr, of that one, in interleaved runs (run under taskset -c N).
void ReportStartUp(const std::string& dir) {
  const char* baseline = std::getenv("JACKPOTR_BASELINE");
  std::vector<const char*> programs{JACKPOTR_BIN};
  if (baseline != nullptr && *baseline != '\0') programs.push_back(baseline);
  constexpr int kRuns = 21;
  std::vector<std::vector<double>> firsts(programs.size()), cpus(programs.size());
  for (int run = 0; run < kRuns; ++run) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const StartUp figures = MeasureStartUp(dir, programs[i]);
      firsts[i].push_back(figures.firstByteMs);
      cpus[i].push_back(figures.cpuMs);
    }
  }
  for (std::size_t i = 0; i < programs.size(); ++i)
    std::printf("%s: exec to first byte median %.2f ms, best %.2f ms; start-up CPU to the opening prompt "
                "median %.2f ms (%d interleaved runs)\n",
                i == 0 ? "this build" : programs[i], Median(firsts[i]),
                *std::min_element(firsts[i].begin(), firsts[i].end()), Median(cpus[i]), kRuns);
}

double UsageScreenCpuPercent() {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execl(JACKPOTR_BIN, "jackpotr", nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double wall = Ms(Clock::now() - start) / 1000;
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return 100 * cpu / wall;
}

double DelayTicksCpuPercent() {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = Clock::now();
  pc::DelayTicks(100);
  const double wall = Ms(Clock::now() - start) / 1000;
  getrusage(RUSAGE_SELF, &after);
  auto secs = [](const rusage& r) {
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  return 100 * (secs(after) - secs(before)) / wall;
}

}  // namespace

int main(int argc, char** argv) {
  const int idle_seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const std::string dir = bench::PrepareNode("jpbench", 1);

  ReportStartUp(bench::PrepareNode("jpbench", 1));  // a node of its own: its real clock may run a weekly reset

  Door traced = Start(dir, true);
  std::size_t bytes = Drain(traced.socket, 1500).size();
  std::printf("opening screen: %zu bytes, %ld write calls, %ld poll calls\n", bytes, WriteCalls(traced.pid),
              PollCalls());
  long writes = Burst(traced, "\r", &bytes);
  std::printf("menu after ENTER: %ld write calls, %zu bytes\n", writes, bytes);
  writes = Burst(traced, "p\r", &bytes);
  std::printf("stake message: %ld write calls, %zu bytes\n", writes, bytes);
  const long polls = PollCalls();
  writes = Burst(traced, "\r", &bytes);
  std::printf("game screen: %ld write calls, %zu bytes, %ld poll calls\n", writes, bytes, PollCalls() - polls);
  writes = Burst(traced, "1000\r", &bytes);
  std::printf("one spin (lever, five reels, result): %ld write calls, %zu bytes\n", writes, bytes);
  kill(traced.pid, SIGKILL);
  waitpid(traced.pid, nullptr, 0);
  close(traced.socket);
  if (!std::getenv("JACKPOTR_KEEP_TRACE")) std::remove(kTrace);

  Door door = Start(dir);
  bytes = Drain(door.socket, 600).size();
  for (const char* keys : {"\r", "p\r", "\r", "1000\r"}) {
    if (write(door.socket, keys, std::strlen(keys)) < 0) break;
    Drain(door.socket, 400);
  }

  // A key typed at the bet prompt and its echo; backspace takes it back.
  std::vector<double> echoes;
  for (int i = 0; i < 50; ++i) {
    const auto sent = Clock::now();
    if (write(door.socket, "5", 1) != 1) break;
    char c = 0;
    pollfd p{door.socket, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0 || read(door.socket, &c, 1) != 1) break;
    echoes.push_back(Ms(Clock::now() - sent));
    if (write(door.socket, "\b", 1) != 1) break;
    Drain(door.socket, 30);
  }
  std::sort(echoes.begin(), echoes.end());
  if (!echoes.empty())
    std::printf("key echo: median %.3f ms, worst %.3f ms (%zu keys)\n", echoes[echoes.size() / 2],
                echoes.back(), echoes.size());

  const double cpu0 = CpuSeconds(door.pid);
  const long wake0 = Wakeups(door.pid);
  sleep(static_cast<unsigned>(idle_seconds));
  const double cpu = CpuSeconds(door.pid) - cpu0;
  const long wakes = Wakeups(door.pid) - wake0;
  std::printf("idle at the bet prompt for %d s: %.3f%% of a core, %.2f wake-ups a second\n",
              idle_seconds, 100 * cpu / idle_seconds, static_cast<double>(wakes) / idle_seconds);

  const long hwm = ProcField(door.pid, "status", "VmHWM:");
  std::printf("peak memory of the visit so far: %ld kB\n", hwm);
  kill(door.pid, SIGHUP);
  int status = 0;
  rusage usage{};
  wait4(door.pid, &status, 0, &usage);
  std::printf("after hang-up: exit code %d, peak memory %ld kB\n", WEXITSTATUS(status), usage.ru_maxrss);

  std::printf("usage screen's 5-second pause: %.3f%% of a core\n", UsageScreenCpuPercent());
  std::printf("DelayTicks(100): %.3f%% of a core\n", DelayTicksCpuPercent());
  std::filesystem::remove_all(dir);
  return 0;
}
