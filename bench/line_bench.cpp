// bench/line_bench.cpp: what pacing and the UTF-8 line cost and give.
// Prints, for a spin (lever and five reels) of the real door at 2400, 9600
// and 38400 bps: the time from its first to its last byte as the caller
// receives them, and the door's CPU time for the spin and its result beside
// the floor's (a bare static program making as many writes of the same bytes
// with the same sleeps), each spin of a visit timed in turn with the floor
// doing the same, with the ratio of the medians and the median of the
// pairs' ratios; then
// the system calls of one paced spin, the door's and the floor's, on a socket
// and on a pseudo-terminal as standard input and output; then the UTF-8
// translation's cost per byte each way. It runs itself and all it starts on
// one CPU.
//
//   bench_line_bench [bps ...]      (default: 0, 2400, 9600, 38400; 0 is unpaced)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/line/channel_memory.h"
#include "host/line/cp437.h"
#include "support/bench_support.h"

namespace {

using bench::Clock;
using bench::Ms;

const char* const kTrace = "/tmp/jplinebench.trace";
const char* const kFloorTrace = "/tmp/jplinebench.floor.trace";

struct Door {
  pid_t pid = -1;
  int socket = -1;
  std::string got;
  std::vector<std::pair<Clock::time_point, std::size_t>> arrivals;  // when got reached a size

  // Reads until text has arrived after from; false after 60 s.
  bool Expect(const std::string& text, std::size_t from = 0) {
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (got.find(text, from) == std::string::npos) {
      pollfd p{socket, POLLIN, 0};
      if (Clock::now() > give_up || poll(&p, 1, 1000) < 0) return false;
      char buf[65536];
      if ((p.revents & POLLIN) == 0) continue;
      const ssize_t n = read(socket, buf, sizeof buf);
      if (n <= 0) return false;
      got.append(buf, static_cast<std::size_t>(n));
      arrivals.push_back({Clock::now(), got.size()});
    }
    return true;
  }
  Clock::time_point ArrivalOf(std::size_t offset) const {
    for (const auto& [at, size] : arrivals)
      if (offset < size) return at;
    return {};
  }
  void Send(const std::string& keys) { [[maybe_unused]] ssize_t n = write(socket, keys.data(), keys.size()); }
};

enum class Line { Socket, Pty };

// A program on the caller's line: the door's descriptor 3 for a socket (as
// its DOOR32.SYS says), or, on a pseudo-terminal, its standard input and
// output (JACKPOTR_CHANNEL=stdio) and descriptor 3 for a floor. The harness
// holds the other end.
Door StartOn(const std::string& dir, Line line, const std::function<void()>& exec) {
  Door door;
  if (line == Line::Socket) {
    const bench::Door started = bench::StartOnSocket(dir, exec);
    door.pid = started.pid;
    door.socket = started.socket;
    return door;
  }
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return door;
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  door.pid = fork();
  if (door.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(2);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 3);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 2);
    for (int fd = 4; fd < 64; ++fd) close(fd);
    setenv("JACKPOTR_CHANNEL", "stdio", 1);
    exec();
    _exit(127);
  }
  close(slave);
  door.socket = master;
  return door;
}

Door Start(const std::string& dir, int bps, bool traced, Line line = Line::Socket) {
  return StartOn(dir, line, [&] {
    setenv("JACKPOTR_CLOCK", "2026-12-15 10:00:00", 1);
    setenv("JACKPOTR_CHARSET", "cp437", 1);
    setenv("JACKPOTR_PACE", std::to_string(bps).c_str(), 1);
    const std::string drop = dir + "/DOOR32.SYS";
    if (traced) bench::ExecVector(bench::Traced(kTrace, {JACKPOTR_BIN, "JACKPOTR.CFG", drop}));
    execl(JACKPOTR_BIN, "jackpotr", "JACKPOTR.CFG", drop.c_str(), nullptr);
  });
}

long TraceLines() { return bench::TraceLines(kTrace); }

using bench::CpuMs;

// Times the process has gone to sleep so far (voluntary context switches).
long Sleeps(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  return -1;
}

struct Spin {
  double first_to_last_ms = 0;
  double cpu_ms = 0;
  int steps = 0;  // paced steps: 62, or 82 with a win's flash
  std::size_t bytes = 0;  // the spin and its result, up to the next prompt
  long sleeps = 0;
  bench::Syscalls calls;
};

// One spin from the first bet prompt: the lever's first byte to the last
// reel's last frame, as the caller receives them.
bool PlaySpin(Door& door, Spin& spin, bool traced) {
  const std::size_t from = door.got.size();
  const long lines_before = traced ? TraceLines() : 0;
  const double cpu_before = CpuMs(door.pid);
  const long sleeps_before = Sleeps(door.pid);
  door.Send("1000\r");
  if (!door.Expect("Place Your Bet ", from)) return false;
  spin.cpu_ms = CpuMs(door.pid) - cpu_before;
  spin.sleeps = Sleeps(door.pid) - sleeps_before;
  const std::string esc = "\x1b";
  const std::size_t lever = door.got.find(esc + "[9;67H", from);
  const std::size_t last_reel = door.got.find(esc + "[12;55H", lever);
  // The reels end where the result starts: a win flash or the message line.
  const std::size_t result = std::min(door.got.find(esc + "[17;", last_reel), door.got.find(esc + "[7;40H", last_reel));
  if (lever == std::string::npos || result == std::string::npos) return false;
  spin.first_to_last_ms = Ms(door.ArrivalOf(result - 1) - door.ArrivalOf(lever));
  spin.steps = door.got.find(esc + "[7;40H", last_reel) != std::string::npos ? 82 : 62;
  spin.bytes = door.got.size() - from;
  // The calls from the wake-up the bet causes to the wait at the next prompt
  // (a call blocked in poll is written when it ends).
  if (traced) {
    poll(nullptr, 0, 100);
    spin.calls = bench::CountSyscalls(kTrace, lines_before);
  }
  return true;
}

bool ToFirstBet(Door& door) {
  for (const auto& [wait, keys] : std::vector<std::pair<std::string, std::string>>{
           {"] to continue...", "\r"}, {"Command ", "p\r"}, {"] to continue...", "\r"}}) {
    if (!door.Expect(wait)) return false;
    door.got.erase(0, door.got.find(wait) + wait.size());
    door.arrivals.clear();
    door.Send(keys);
  }
  return door.Expect("Place Your Bet ");
}

void Stop(Door& door) {
  kill(door.pid, SIGKILL);
  waitpid(door.pid, nullptr, 0);
  close(door.socket);
}

// The floor's CPU time for a spin of steps paced writes of bytes in all at
// bps, then its result; or, with calls, its system calls from the wake-up for
// its order to its last write, under strace.
double FloorSpinMs(const std::string& dir, Line line, int steps, std::size_t bytes, int bps,
                   bench::Syscalls* calls = nullptr, long* sleeps = nullptr) {
  Door floor = StartOn(dir, line, [&] {
    if (calls != nullptr) bench::ExecVector(bench::Traced(kFloorTrace, {FLOOR_PACED_WRITES_BIN}));
    execl(FLOOR_PACED_WRITES_BIN, "paced_writes", nullptr);
  });
  poll(nullptr, 0, calls != nullptr ? 200 : 20);  // started and waiting for its order
  const double cpu_before = CpuMs(floor.pid);
  const long sleeps_before = Sleeps(floor.pid);
  const long lines_before = calls != nullptr ? bench::TraceLines(kFloorTrace) : 0;
  floor.Send(std::to_string(steps) + " " + std::to_string(bytes) + " " + std::to_string(bps) + "\n");
  std::size_t got = 0;
  char sink[4096];
  while (got < bytes) {
    pollfd p{floor.socket, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) break;
    const ssize_t n = read(floor.socket, sink, sizeof sink);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const double cpu = CpuMs(floor.pid) - cpu_before;
  if (sleeps != nullptr) *sleeps = Sleeps(floor.pid) - sleeps_before;
  if (calls != nullptr) {
    poll(nullptr, 0, 100);
    *calls = bench::CountSyscalls(kFloorTrace, lines_before);
  }
  close(floor.socket);  // ends it (and strace with it)
  waitpid(floor.pid, nullptr, 0);
  if (calls != nullptr) std::remove(kFloorTrace);
  return calls != nullptr ? -1 : cpu;
}

template <class F>
double NsPerByte(std::size_t bytes, F&& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> speeds = {0, 2400, 9600, 38400};
  if (argc > 1) speeds.clear();
  for (int i = 1; i < argc; ++i) speeds.push_back(std::atoi(argv[i]));
  const std::string dir = bench::PrepareNode("jplinebench", 1);
  const std::string first_scores = dir + "/JACKPOTR.SCO.first";
  std::filesystem::copy_file(dir + "/JACKPOTR.SCO", first_scores);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGPIPE, SIG_IGN);  // a program that ended early shows as a missing figure
  std::printf("on CPU %d with all it starts; load average %s\n", bench::PinToOneCpu(), bench::LoadAverage().c_str());
  // Steps of a spin: 12 of the lever, 10 frames for each of five reels.
  std::printf("a spin is 62 animation steps (12 lever, 50 reel frames), 82 with a win's flash\n");
  for (const int bps : speeds) {
    // Several spins a visit, as a caller plays them, each followed by the
    // floor doing the same: the machine's mood drifts over seconds, and
    // pairs taken side by side feel the same drift. At 2400 bps a spin takes
    // seconds and each step wakes as cold as a key does: fewer spins, but
    // enough that one unlucky pair moves the median little.
    const int visits = 3;
    const int spins_a_visit = bps == 2400 ? 5 : bps == 0 ? 2 : 7;
    std::vector<double> first_to_last, cpu, floor_cpu, sleeps, floor_sleeps, pair_ratio;
    for (int v = 0; v < visits; ++v) {
      Door door = Start(dir, bps, false);
      if (!ToFirstBet(door)) {
        std::printf("%d bps: the first bet prompt did not come\n", bps);
        Stop(door);
        return 1;
      }
      for (int i = 0; i < spins_a_visit; ++i) {
        Spin spin;
        if (!PlaySpin(door, spin, false)) {
          std::printf("%d bps: the spin did not come\n", bps);
          Stop(door);
          return 1;
        }
        first_to_last.push_back(spin.first_to_last_ms);
        cpu.push_back(spin.cpu_ms);
        sleeps.push_back(static_cast<double>(spin.sleeps));
        if (bps > 0) {
          long floor_slept = 0;
          floor_cpu.push_back(FloorSpinMs(dir, Line::Socket, spin.steps, spin.bytes, bps, nullptr, &floor_slept));
          floor_sleeps.push_back(static_cast<double>(floor_slept));
          if (floor_cpu.back() > 0) pair_ratio.push_back(cpu.back() / floor_cpu.back());
        }
      }
      Stop(door);
    }
    const std::string speed = bps == 0 ? "unpaced" : std::to_string(bps) + " bps";
    std::printf("%9s: first to last byte of a spin %7.1f ms; door CPU for the spin and its result %.3f ms",
                speed.c_str(), bench::Median(first_to_last), bench::Median(cpu));
    if (bps > 0)
      std::printf(", floor %.3f ms: %s the floor (median of the pairs' ratios %.2fx); sleeps: door %.0f, floor %.0f",
                  bench::Median(floor_cpu), bench::Ratio(bench::Median(cpu), bench::Median(floor_cpu)).c_str(),
                  bench::Median(pair_ratio), bench::Median(sleeps), bench::Median(floor_sleeps));
    std::printf(" (medians of %zu spins in %d visits%s)\n", cpu.size(), visits,
                bps > 0 ? ", each in turn with the floor" : "");
  }
  for (const Line line : {Line::Socket, Line::Pty}) {
    // One traced spin at 9600 bps, and the floor doing the same.
    Door door = Start(dir, 9600, true, line);
    Spin spin;
    if (ToFirstBet(door) && PlaySpin(door, spin, true)) {
      bench::Syscalls floor;
      FloorSpinMs(dir, line, spin.steps, spin.bytes, 9600, &floor);
      std::printf("system calls for one paced spin and its result (%d steps) on %s: door %s, floor %s\n",
                  spin.steps, line == Line::Socket ? "a socket" : "a pseudo-terminal as standard input and output",
                  spin.calls.Summary().c_str(), floor.Summary().c_str());
    } else {
      std::printf("the traced spin did not come\n");
    }
    // A hang-up ends strace's door too (a kill would end strace alone).
    close(door.socket);
    waitpid(door.pid, nullptr, 0);
    std::remove(kTrace);
    std::filesystem::copy_file(first_scores, dir + "/JACKPOTR.SCO",
                               std::filesystem::copy_options::overwrite_existing);  // that visit was saved
  }

  {
    // A caller who hangs up while the reels turn at 2400 bps: the visit is
    // saved and the program gone.
    std::vector<double> gone;
    for (int i = 0; i < 5; ++i) {
      std::filesystem::copy_file(first_scores, dir + "/JACKPOTR.SCO",
                                 std::filesystem::copy_options::overwrite_existing);  // no refusal
      Door door = Start(dir, 2400, false);
      const std::size_t from = door.got.size();
      if (!ToFirstBet(door) || (door.Send("1000\r"), !door.Expect("\x1b[12;28H", from))) {
        std::printf("the hang-up visit did not reach its spin: ...%s\n", door.got.substr(door.got.size() > 200 ? door.got.size() - 200 : 0).c_str());
        return 1;
      }
      const auto hung_up = Clock::now();
      close(door.socket);
      waitpid(door.pid, nullptr, 0);
      gone.push_back(Ms(Clock::now() - hung_up));
    }
    std::sort(gone.begin(), gone.end());
    std::printf("hang-up mid-spin at 2400 bps to the program gone (visit saved): median %.1f ms, worst %.1f ms\n",
                gone[gone.size() / 2], gone.back());
  }

  // The translation on its own: a megabyte of what the game screen sends.
  std::string screen;
  for (int b = 32; b < 256; ++b) screen += static_cast<char>(b == 127 ? ' ' : b);
  std::string bytes;
  while (bytes.size() < (1u << 20)) bytes += screen;
  for (const host::Charset charset : {host::Charset::Cp437, host::Charset::Utf8}) {
    host::MemoryLine line;
    line.SetStyle({charset, 0});
    const double ns = NsPerByte(bytes.size(), [&] {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        line.SendByte(static_cast<std::uint8_t>(bytes[i]));
        if ((i & 4095) == 4095) line.TakeSent();
      }
    });
    std::printf("sending a byte, %s line: %.1f ns\n", charset == host::Charset::Utf8 ? "UTF-8" : "CP437", ns);
  }
  const std::string utf8 = host::Cp437ToUtf8(bytes);
  std::string back;
  back.reserve(bytes.size());
  host::Utf8ToCp437 decoder;
  const double in_ns = NsPerByte(utf8.size(), [&] { decoder.Decode(utf8, back); });
  std::printf("reading a caller's UTF-8: %.1f ns a byte (%s)\n", in_ns, back == bytes ? "round trip exact" : "ROUND TRIP WRONG");
  std::printf("load average at the end %s\n", bench::LoadAverage().c_str());
  std::filesystem::remove_all(dir);
  return 0;
}
