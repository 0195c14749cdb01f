// bench/door_bench.cpp: what a caller and a sysop's machine see of the door.
// Prints: the instructions of a visit to the menu and out, and of one with a
// spin ended by a hang-up, counted by callgrind when valgrind is installed,
// beside the floor's (the second with its guard); exec to first
// byte and the key echo, each beside its floor (a bare static program doing
// only that, timed in the same interleaved runs) with the ratio and the
// system calls each took; write calls per burst, idle CPU and wake-ups at a
// prompt, and peak memory of a visit; and the CPU the waits of the usage
// screen and of DelayTicks(100) cost. It runs itself and all it starts on
// one CPU.
//
//   bench_door_bench [idle-seconds]      (default 60)
//   bench_door_bench start-up            only the instructions and start-up figures
//   bench_door_bench instructions        only the instructions per visit (callgrind)
//   bench_door_bench key-echo            only the key echo beside its floor
//   JACKPOTR_KEEP_TRACE=1 bench_door_bench ...
//     keeps the traces (/tmp/jpbench.trace, /tmp/jpbench.start-up.trace)
//   JACKPOTR_BASELINE=/path/to/other/jackpotr bench_door_bench
//     compares the instructions per visit and the start-up of another build too
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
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
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pc/pc.h"
#include "support/bench_support.h"

namespace {

using bench::Clock;
using bench::CountedInstructions;
using bench::Median;
using bench::Ms;

using bench::Door;

const char* const kTrace = "/tmp/jpbench.trace";

// With traced, the door runs under strace, every call of it into kTrace.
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
    if (traced) bench::ExecVector(bench::Traced(kTrace, {program, "JACKPOTR.CFG", drop}));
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
    const std::size_t call = std::min(line.find_first_not_of(' ', line.find(' ')), line.size());
    const bool poll = line.compare(call, 5, "poll(") == 0 || line.compare(call, 6, "ppoll(") == 0;
    const bool write = line.compare(call, 9, "write(3, ") == 0 || line.compare(call, 10, "sendto(3, ") == 0 ||
                       line.compare(call, 10, "writev(3, ") == 0 || line.compare(call, 11, "sendmsg(3, ") == 0;
    if (polls ? poll : write) ++lines;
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
  double faults = -1;       // page faults in that time
};

// One start of the door (up to the opening screen's prompt), or of the floor
// (up to its one byte).
StartUp MeasureStartUp(const std::string& dir, const char* program, bool floor) {
  Door door = floor ? bench::StartOnSocket(dir, [&] { execl(program, "first_byte", nullptr); })
                    : Start(dir, false, program, true);  // the real clock, as a BBS runs the door
  StartUp figures;
  std::string got;
  char buf[4096];
  while (floor ? got.empty() : got.find("] to continue...") == std::string::npos) {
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
  figures.faults = static_cast<double>(usage.ru_minflt + usage.ru_majflt);
  return figures;
}

// The system calls of one start, from exec to the first byte on the caller's
// socket, counted by strace.
bench::Syscalls StartUpCalls(const std::string& dir, const char* program, bool floor) {
  Door door = bench::StartOnSocket(dir, [&] {
    unsetenv("JACKPOTR_CLOCK");
    setenv("JACKPOTR_CHARSET", "cp437", 1);
    setenv("JACKPOTR_PACE", "off", 1);
    if (floor) bench::ExecVector(bench::Traced(kTrace, {program}));
    bench::ExecVector(bench::Traced(kTrace, {program, "JACKPOTR.CFG", dir + "/DOOR32.SYS"}));
  });
  Drain(door.socket, 1000);
  close(door.socket);  // the hang-up ends the traced program and then strace
  waitpid(door.pid, nullptr, 0);
  const bench::Syscalls calls = bench::CountSyscalls(kTrace, 0, bench::LineAfterFirstWriteTo(kTrace, 3));
  if (std::getenv("JACKPOTR_KEEP_TRACE") && !floor) {
    std::rename(kTrace, "/tmp/jpbench.start-up.trace");  // to read what start-up calls
  } else {
    std::remove(kTrace);
  }
  return calls;
}

// A copy of program as the packages install it: stripped of its debugging
// information, which the build keeps and which makes exec slower.
std::string ShippedCopy(const char* program, const std::string& name) {
  const std::string copy = "/tmp/jpbench." + name + ".shipped";
  const std::string command = "strip -o '" + copy + "' '" + program + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "cannot strip %s; timing it as built\n", program);
    return program;
  }
  return copy;
}

// Start-up of this build beside the floor (and, when JACKPOTR_BASELINE names
// another jackpotr, of that one), each as the packages install it, in
// interleaved runs.
void ReportStartUp(const std::string& dir) {
  const char* baseline = std::getenv("JACKPOTR_BASELINE");
  std::vector<std::string> programs{ShippedCopy(JACKPOTR_BIN, "door"), ShippedCopy(FLOOR_FIRST_BYTE_BIN, "floor")};
  if (baseline != nullptr && *baseline != '\0') programs.push_back(ShippedCopy(baseline, "baseline"));
  constexpr int kRuns = 31;
  constexpr std::size_t kFloor = 1;
  std::vector<std::vector<double>> firsts(programs.size()), cpus(programs.size()), faults(programs.size());
  for (int run = 0; run < kRuns; ++run) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const StartUp figures = MeasureStartUp(dir, programs[i].c_str(), i == kFloor);
      firsts[i].push_back(figures.firstByteMs);
      cpus[i].push_back(figures.cpuMs);
      faults[i].push_back(figures.faults);
    }
  }
  const char* names[] = {"door", "floor (static, writes one byte)", "baseline"};
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const std::string calls = i == 2 ? std::string("-") : StartUpCalls(dir, programs[i].c_str(), i == kFloor).Summary();
    std::printf("exec to first byte, %s: median %.3f ms, best %.3f ms, %s the floor; CPU %.3f ms, %.0f page "
                "faults; system calls before the first byte %s\n",
                names[i], Median(firsts[i]), *std::min_element(firsts[i].begin(), firsts[i].end()),
                bench::Ratio(Median(firsts[i]), Median(firsts[kFloor])).c_str(), Median(cpus[i]), Median(faults[i]),
                calls.c_str());
  }
  std::printf("  (%d interleaved runs of each, stripped as installed; guard: the door within 1.5x the floor)\n", kRuns);
  const double ratio = Median(firsts[0]) / Median(firsts[kFloor]);
  std::printf("  door's first byte %.2fx the floor; guard at most 1.5x: %s\n", ratio, ratio <= 1.5 ? "holds" : "FAILS");
  for (const std::string& program : programs)
    if (program.rfind("/tmp/jpbench.", 0) == 0) std::remove(program.c_str());
}

// Reads until text has arrived past what an earlier call found in seen
// (true), or the line is quiet for quiet_ms or closed.
bool WaitFor(int fd, const std::string& text, int quiet_ms, std::string& seen, std::size_t& from) {
  char buf[4096];
  for (;;) {
    if (const std::size_t at = seen.find(text, from); at != std::string::npos) {
      from = at + text.size();
      return true;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) return false;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<std::size_t>(n));
  }
}

// How a counted visit goes after the opening screen: to the menu and out by
// its Exit, or to the game for one spin, after which the caller hangs up (the
// way out a hang-up or a limit takes throws, and the first throw pays for
// finding its frames).
enum class Visit { MenuExit, SpinHangUp };

// The instructions callgrind counts in one visit, on the real clock as a BBS
// runs the door; or in the floor's run (its one byte, then the line closes).
// -1 when the visit did not go as planned.
long long VisitInstructions(const std::string& dir, const char* program, Visit visit = Visit::MenuExit) {
  const bool floor = std::strcmp(program, FLOOR_FIRST_BYTE_BIN) == 0;
  const std::string log = "/tmp/jpbench.callgrind";
  Door door = bench::StartOnSocket(dir, [&] {
    unsetenv("JACKPOTR_CLOCK");
    setenv("JACKPOTR_CHARSET", "cp437", 1);
    setenv("JACKPOTR_PACE", "off", 1);
    if (floor) bench::ExecVector(bench::Counted(log, {program}));
    bench::ExecVector(bench::Counted(log, {program, "JACKPOTR.CFG", dir + "/DOOR32.SYS"}));
  });
  constexpr int kQuietMs = 20000;  // callgrind runs a program some fifty times slower
  std::string seen;
  std::size_t from = 0;
  bool planned = true;
  auto steps = [&](std::initializer_list<std::pair<const char*, const char*>> list) {
    for (const auto& [wait_for, keys] : list) {
      planned = planned && WaitFor(door.socket, wait_for, kQuietMs, seen, from) &&
                write(door.socket, keys, std::strlen(keys)) == static_cast<ssize_t>(std::strlen(keys));
    }
  };
  if (floor) {
    planned = WaitFor(door.socket, "x", kQuietMs, seen, from);
  } else if (visit == Visit::MenuExit) {
    steps({{"] to continue...", "\r"}, {"Command ", ""}, {": ", "E\r"}, {"to return to ", "\r"}});
    // Until the door hangs up, having said goodbye.
    planned = planned && WaitFor(door.socket, "Closing Door", kQuietMs, seen, from) &&
              !WaitFor(door.socket, "never sent", kQuietMs, seen, from);
  } else {
    // The stake message, the bet, and the bet prompt again once the spin is over.
    steps({{"] to continue...", "\r"}, {"Command ", ""}, {": ", "p\r"}, {"] to continue...", "\r"},
           {"(0=Quit):", "1000\r"}, {"(0=Quit):", ""}});
  }
  close(door.socket);
  int status = 0;
  waitpid(door.pid, &status, 0);
  const long long instructions = CountedInstructions(log);
  std::remove(log.c_str());
  return planned && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? instructions : -1;
}

// A visit with one spin, ended by a hang-up; the node's score file as it was
// before, so that the next visit is not refused as the caller's second today.
long long SpinHangUpInstructions(const std::string& dir, const char* program) {
  const std::string scores = dir + "/JACKPOTR.SCO", kept = scores + ".kept";
  std::filesystem::copy_file(scores, kept, std::filesystem::copy_options::overwrite_existing);
  const long long instructions = VisitInstructions(dir, program, Visit::SpinHangUp);
  std::filesystem::rename(kept, scores);
  return instructions;
}

// Instructions per visit beside the floor's, when valgrind is there.
void ReportInstructions() {
  if (!bench::HaveProgram("valgrind")) {
    std::printf("instructions per visit: - (no valgrind)\n");
    return;
  }
  // The first visit on a new node also runs the weekly reset that the real
  // clock makes due; the visits after it are what a caller's visit costs.
  const std::string dir = bench::PrepareNode("jpbench", 1);
  const long long first = VisitInstructions(dir, JACKPOTR_BIN);
  const long long next = VisitInstructions(dir, JACKPOTR_BIN);
  const long long spin = SpinHangUpInstructions(dir, JACKPOTR_BIN);
  const long long floor = VisitInstructions(dir, FLOOR_FIRST_BYTE_BIN);
  std::printf("instructions per visit (opening screen, menu, Exit; callgrind): %lld, the first on a new node %lld "
              "(with the weekly reset); floor (static, writes one byte) %lld: %s the floor\n",
              next, first, floor, bench::Ratio(static_cast<double>(next), static_cast<double>(floor)).c_str());
  // A throw finds its frame through the static programs' .eh_frame_hdr; without
  // it, the first throw sorts the whole unwind table, some 9 M instructions.
  constexpr long long kSpinHangUpGuard = 3000000;
  std::printf("instructions per visit (opening screen, one spin, hang-up; callgrind): %lld, floor %lld: %s the floor; "
              "guard at most %lld: %s\n",
              spin, floor, bench::Ratio(static_cast<double>(spin), static_cast<double>(floor)).c_str(),
              kSpinHangUpGuard, spin >= 0 && spin <= kSpinHangUpGuard ? "holds" : "EXCEEDED");
  if (const char* baseline = std::getenv("JACKPOTR_BASELINE"); baseline != nullptr && *baseline != '\0') {
    VisitInstructions(dir, baseline);  // its own weekly reset, if its clock makes one due
    const long long exit_visit = VisitInstructions(dir, baseline);
    std::printf("  baseline: %lld; one spin, hang-up %lld\n", exit_visit, SpinHangUpInstructions(dir, baseline));
  }
  std::filesystem::remove_all(dir);
}

// On a terminal, where the screen and its pause are shown: without one the
// usage goes to standard error at once and there is no pause to measure.
double UsageScreenCpuPercent() {
  const auto start = Clock::now();
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execl(JACKPOTR_BIN, "jackpotr", nullptr);
    _exit(127);
  }
  char drained[4096];
  while (read(terminal, drained, sizeof drained) > 0) {
  }
  close(terminal);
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
  const bool start_up_only = argc > 1 && std::strcmp(argv[1], "start-up") == 0;
  const bool instructions_only = argc > 1 && std::strcmp(argv[1], "instructions") == 0;
  const bool echo_only = argc > 1 && std::strcmp(argv[1], "key-echo") == 0;
  const int idle_seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGPIPE, SIG_IGN);  // a program that ended early shows as a missing figure
  const int pinned = bench::PinToOneCpu();
  std::printf("on CPU %d with all it starts; load average %s\n", pinned, bench::LoadAverage().c_str());
  if (!echo_only) ReportInstructions();
  if (instructions_only) return 0;
  const std::string dir = bench::PrepareNode("jpbench", 1);
  const std::string first_scores = dir + "/JACKPOTR.SCO.first";
  std::filesystem::copy_file(dir + "/JACKPOTR.SCO", first_scores);

  if (!echo_only) {
    const std::string own = bench::PrepareNode("jpbench", 1);  // its real clock may run a weekly reset
    ReportStartUp(own);
    std::filesystem::remove_all(own);
  }
  if (start_up_only) {
    std::filesystem::remove_all(dir);
    return 0;
  }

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
  // One key at the bet prompt: the calls from the wake-up it causes to the
  // wait that follows its echo (a call blocked in poll is written when it ends).
  const long before_key = bench::TraceLines(kTrace);
  Burst(traced, "5", &bytes);
  const std::string echo_calls = bench::CountSyscalls(kTrace, before_key).Summary();
  close(traced.socket);  // the hang-up ends the traced door, then strace
  waitpid(traced.pid, nullptr, 0);
  // It saved that visit: the next caller must not be refused as a second one today.
  std::filesystem::copy_file(first_scores, dir + "/JACKPOTR.SCO", std::filesystem::copy_options::overwrite_existing);
  if (!std::getenv("JACKPOTR_KEEP_TRACE")) std::remove(kTrace);

  Door door = Start(dir);
  bytes = Drain(door.socket, 600).size();
  for (const char* keys : {"\r", "p\r", "\r", "1000\r"}) {
    if (write(door.socket, keys, std::strlen(keys)) < 0) break;
    Drain(door.socket, 400);
  }

  // A key typed at the bet prompt and its echo; backspace takes it back. The
  // floor echoes the same two keys, in turn with the door.
  Door floor = bench::StartOnSocket(dir, [] { execl(FLOOR_ECHO_BIN, "echo", nullptr); });
  std::vector<double> echoes, floor_echoes;
  auto echo = [](Door& on, std::vector<double>& into) {
    const auto sent = Clock::now();
    if (write(on.socket, "5", 1) != 1) return false;
    char c = 0;
    pollfd p{on.socket, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0 || read(on.socket, &c, 1) != 1) return false;
    into.push_back(Ms(Clock::now() - sent));
    if (write(on.socket, "\b", 1) != 1) return false;
    Drain(on.socket, 30);
    return true;
  };
  for (int i = 0; i < 201; ++i)
    if (!echo(door, echoes) || !echo(floor, floor_echoes)) break;
  close(floor.socket);
  waitpid(floor.pid, nullptr, 0);
  if (!echoes.empty() && !floor_echoes.empty())
    std::printf("key echo at the bet prompt: door median %.3f ms (worst %.3f), floor (static, reads a byte and "
                "writes it back) median %.3f ms (worst %.3f): %s the floor (%zu keys each, interleaved); system "
                "calls per key: door %s, floor 3 (poll, read, write)\n",
                Median(echoes), *std::max_element(echoes.begin(), echoes.end()), Median(floor_echoes),
                *std::max_element(floor_echoes.begin(), floor_echoes.end()),
                bench::Ratio(Median(echoes), Median(floor_echoes)).c_str(), echoes.size(), echo_calls.c_str());
  if (echo_only) {
    kill(door.pid, SIGHUP);
    waitpid(door.pid, nullptr, 0);
    std::filesystem::remove_all(dir);
    return 0;
  }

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
  std::printf("load average at the end %s\n", bench::LoadAverage().c_str());
  std::filesystem::remove_all(dir);
  return 0;
}
