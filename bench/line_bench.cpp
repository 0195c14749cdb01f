// bench/line_bench.cpp: what pacing and the UTF-8 line cost and give.
// Prints, for a spin (lever and five reels) of the real door on a socket at
// 2400, 9600 and 38400 bps: the time from its first to its last byte as the
// caller receives them, the door's CPU time for the spin beside what 62 bare
// sleeps and writes cost on this machine (the floor for any paced spin), and
// its write calls beside the animation's steps; then the UTF-8 translation's
// cost per byte each way.
//
//   bench_line_bench [bps ...]      (default: 0, 2400, 9600, 38400; 0 is unpaced)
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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/channel_memory.h"
#include "host/cp437.h"
#include "support/bench_support.h"

namespace {

using bench::Clock;
using bench::Ms;

const char* const kTrace = "/tmp/jplinebench.trace";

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

Door Start(const std::string& dir, int bps, bool traced) {
  Door door;
  const bench::Door started = bench::StartOnSocket(dir, [&] {
    setenv("JACKPOTR_CLOCK", "2026-12-15 10:00:00", 1);
    setenv("JACKPOTR_CHARSET", "cp437", 1);
    setenv("JACKPOTR_PACE", std::to_string(bps).c_str(), 1);
    const std::string drop = dir + "/DOOR32.SYS";
    if (traced)
      execlp("strace", "strace", "-qq", "--seccomp-bpf", "-e", "trace=write,writev,send,sendto,sendmsg", "-o",
             kTrace, JACKPOTR_BIN, "JACKPOTR.CFG", drop.c_str(), nullptr);
    execl(JACKPOTR_BIN, "jackpotr", "JACKPOTR.CFG", drop.c_str(), nullptr);
  });
  door.pid = started.pid;
  door.socket = started.socket;
  return door;
}

long TraceLines() {
  std::ifstream in(kTrace);
  long lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// The door's time on a CPU so far, in milliseconds, from the scheduler's
// own count (nanoseconds, unlike rusage's sampled split).
double RunMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e6;
}

struct Spin {
  double first_to_last_ms = 0;
  double cpu_ms = 0;
  int steps = 0;  // paced steps: 62, or 82 with a win's flash
  long writes = 0;
};

// One spin from the first bet prompt: the lever's first byte to the last
// reel's last frame, as the caller receives them.
bool PlaySpin(Door& door, Spin& spin, bool traced) {
  const std::size_t from = door.got.size();
  const long writes_before = traced ? TraceLines() : 0;
  const double cpu_before = RunMs(door.pid);
  door.Send("1000\r");
  if (!door.Expect("Place Your Bet ", from)) return false;
  spin.cpu_ms = RunMs(door.pid) - cpu_before;
  const std::string esc = "\x1b";
  const std::size_t lever = door.got.find(esc + "[9;67H", from);
  const std::size_t last_reel = door.got.find(esc + "[12;55H", lever);
  // The reels end where the result starts: a win flash or the message line.
  const std::size_t result = std::min(door.got.find(esc + "[17;", last_reel), door.got.find(esc + "[7;40H", last_reel));
  if (lever == std::string::npos || result == std::string::npos) return false;
  spin.first_to_last_ms = Ms(door.ArrivalOf(result - 1) - door.ArrivalOf(lever));
  spin.steps = door.got.find(esc + "[7;40H", last_reel) != std::string::npos ? 82 : 62;
  spin.writes = traced ? TraceLines() - writes_before : 0;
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

// What 62 timed sleeps cost on this machine whatever the program: a child
// that writes 24 bytes to a socket 62 times, each time sleeping in poll()
// as long as the pace says, as a paced spin does. Its CPU time in ms.
double SleepFloorMs(int bps) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pair[1]);
    const char step[24] = {};
    for (int i = 0; i < 62; ++i) {
      [[maybe_unused]] ssize_t n = write(pair[0], step, sizeof step);
      pollfd p{pair[0], POLLIN, 0};
      poll(&p, 1, static_cast<int>(sizeof step * 10 * 1000 / static_cast<unsigned>(bps)));
    }
    _exit(0);
  }
  close(pair[0]);
  char sink[256];
  while (read(pair[1], sink, sizeof sink) > 0) {
  }
  close(pair[1]);
  rusage usage{};
  int status = 0;
  wait4(child, &status, 0, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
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
  // Steps of a spin: 12 of the lever, 10 frames for each of five reels.
  std::printf("a spin is 62 animation steps (12 lever, 50 reel frames)\n");
  for (const int bps : speeds) {
    const int spins = bps == 2400 ? 1 : 3;
    double first_to_last = 0, cpu = 0, steps = 0;
    for (int i = 0; i < spins; ++i) {
      Door door = Start(dir, bps, false);
      Spin spin;
      if (!ToFirstBet(door) || !PlaySpin(door, spin, false)) {
        std::printf("%d bps: the spin did not come\n", bps);
        Stop(door);
        return 1;
      }
      first_to_last += spin.first_to_last_ms;
      cpu += spin.cpu_ms;
      steps += spin.steps;
      Stop(door);
    }
    std::printf("%9s: first to last byte of a spin %7.1f ms, door CPU for the spin and its result %.2f ms (mean of %d)\n",
                bps == 0 ? "unpaced" : (std::to_string(bps) + " bps").c_str(), first_to_last / spins, cpu / spins,
                spins);
    if (bps > 0)
      std::printf("           per paced step: door %.1f us, a bare write and sleep at that pace %.1f us\n",
                  cpu * 1e3 / steps, SleepFloorMs(bps) * 1e3 / 62);
  }
  {
    Door door = Start(dir, 38400, true);
    Spin spin;
    if (ToFirstBet(door) && PlaySpin(door, spin, true)) {
      const bool flash = door.got.find("\x1b[7;40H") != std::string::npos;
      std::printf("write calls for one paced spin and its result: %ld (%d steps%s, then the result)\n",
                  spin.writes, flash ? 83 - 1 : 62, flash ? " with the win flash's 20 and its colour reset" : "");
    }
    // A hang-up ends strace's door too (a kill would end strace alone).
    close(door.socket);
    waitpid(door.pid, nullptr, 0);
    std::remove(kTrace);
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
  std::filesystem::remove_all(dir);
  return 0;
}
