// bench/watch_bench.cpp: what the watch socket costs a visit and what a
// watcher receives. Prints: the time the socket adds to start-up (creating
// and removing it, in this process), the bytes and messages a watcher gets
// for the game screen and per spin, and the delay from the caller's burst to
// the watcher's update, and to the screen of jpwatch itself, attached on a
// terminal of its own. The door's idle figures with the socket in place come
// from bench_door_bench. It runs itself and all it starts on one CPU.
//
// Bytes that poll() finds ready together arrived at some moment since the
// harness last looked: their delays are known only to within one wake-up of
// the harness. So a delay is taken only between arrivals seen in different
// wake-ups, and the bursts whose last bytes came together are counted apart.
//
//   bench_watch_bench [spins]      (default 20)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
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

#include "host/watch/watch.h"
#include "host/watch/protocol.h"
#include "support/bench_support.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
namespace watch = host::watch;

// Creating the socket and removing it again: what every visit now pays.
void ReportStartUpCost(const std::string& dir) {
  setenv("JACKPOTR_WATCH_DIR", (dir + "/startup-nodes").c_str(), 1);
  std::vector<double> runs;
  const watch::VisitFacts facts;
  for (int i = 0; i < 201; ++i) {
    const auto start = Clock::now();
    watch::Start(1, facts, nullptr);
    watch::Stop();
    runs.push_back(Ms(Clock::now() - start));
  }
  unsetenv("JACKPOTR_WATCH_DIR");
  std::printf("socket set-up and removal per visit: median %.3f ms (201 runs, folder already there)\n",
              Median(runs));
}

using bench::Door;

Door StartDoor(const std::string& dir) {
  return bench::StartOnSocket(dir, [&] {
    setenv("JACKPOTR_CLOCK", "2026-12-15 10:00:00", 1);
    setenv("JACKPOTR_WATCH_DIR", (dir + "/nodes").c_str(), 1);
    execl(JACKPOTR_BIN, "jackpotr", "JACKPOTR.CFG", (dir + "/DOOR32.SYS").c_str(), nullptr);
  });
}

int Attach(const std::string& dir) {
  const std::string path = watch::SocketPath(watch::UserSocketFolder(dir + "/nodes", static_cast<long>(geteuid())), 9);
  for (int i = 0; i < 500; ++i) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      const std::string hello = watch::Encode(watch::Type::Hello, "A");
      if (write(s, hello.data(), hello.size()) == static_cast<ssize_t>(hello.size())) return s;
    }
    close(s);
    poll(nullptr, 0, 10);
  }
  return -1;
}

// jpwatch attached to the node on a terminal of 80 x 25: what the sysop sees.
struct Jpwatch {
  pid_t pid = -1;
  int terminal = -1;  // the master side, where its screen arrives
};

Jpwatch StartJpwatch(const std::string& dir) {
  Jpwatch j;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  j.pid = forkpty(&j.terminal, nullptr, nullptr, &size);
  if (j.pid == 0) {
    setenv("TERM", "xterm", 1);
    setenv("JACKPOTR_WATCH_DIR", (dir + "/nodes").c_str(), 1);
    execl(JPWATCH_BIN, "jpwatch", "9", nullptr);
    _exit(127);
  }
  return j;
}

// What one key brings: on the caller's line, on the watcher's socket and on
// jpwatch's terminal.
struct Burst {
  std::size_t callerBytes = 0, watcherBytes = 0;
  int watcherMessages = 0;  // one per flush the node sent this watcher
  // -1: not seen; 0 with together set: seen in the same wake-up as the
  // caller's bytes, so below what this harness can tell apart.
  double firstDelayMs = -1, lastDelayMs = -1;
  double screenFirstMs = -1, screenLastMs = -1;
  bool firstTogether = false, lastTogether = false, screenFirstTogether = false, screenLastTogether = false;
};

// A moment something arrived, and the wake-up of the harness that saw it.
struct Seen {
  Clock::time_point at{};
  long wakeUp = -1;
};

Burst Send(Door& door, int watcher, watch::Decoder& decoder, int screen, const std::string& keys,
           const std::string& until) {
  Burst b;
  if (write(door.socket, keys.data(), keys.size()) < 0) return b;
  Seen caller_first, caller_last, watcher_first, watcher_last, screen_first, screen_last;
  long wake_up = 0;
  std::size_t screen_bytes = 0;
  std::string caller_text;
  char buffer[65536];
  for (;;) {
    pollfd fds[3] = {{door.socket, POLLIN, 0}, {watcher, POLLIN, 0}, {screen, POLLIN, 0}};
    const bool done = caller_text.find(until) != std::string::npos;
    if (poll(fds, 3, done ? 300 : 5000) <= 0) break;
    const Seen now{Clock::now(), ++wake_up};
    if (fds[2].revents) {
      const ssize_t n = read(screen, buffer, sizeof buffer);
      if (n <= 0) break;
      if (screen_bytes == 0) screen_first = now;
      screen_last = now;
      screen_bytes += static_cast<std::size_t>(n);
    }
    if (fds[0].revents) {
      const ssize_t n = read(door.socket, buffer, sizeof buffer);
      if (n <= 0) break;
      if (b.callerBytes == 0) caller_first = now;
      caller_last = now;
      b.callerBytes += static_cast<std::size_t>(n);
      caller_text.append(buffer, static_cast<std::size_t>(n));
    }
    if (fds[1].revents) {
      const ssize_t n = read(watcher, buffer, sizeof buffer);
      if (n <= 0) break;
      if (b.watcherBytes == 0) watcher_first = now;
      watcher_last = now;
      b.watcherBytes += static_cast<std::size_t>(n);
      decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      while (auto m = decoder.Next())
        if (m->type == watch::Type::Screen) ++b.watcherMessages;
    }
  }
  auto delay = [](const Seen& from, const Seen& to, double& ms, bool& together) {
    together = from.wakeUp == to.wakeUp;
    ms = Ms(to.at - from.at);
  };
  if (b.callerBytes && b.watcherBytes) {
    delay(caller_first, watcher_first, b.firstDelayMs, b.firstTogether);
    delay(caller_last, watcher_last, b.lastDelayMs, b.lastTogether);
  }
  if (b.callerBytes && screen_bytes) {
    delay(caller_first, screen_first, b.screenFirstMs, b.screenFirstTogether);
    delay(caller_last, screen_last, b.screenLastMs, b.screenLastTogether);
  }
  return b;
}

// "median 1.234 ms, worst 2.345 ms over 17 bursts; 3 came in one wake-up with
// the caller's bytes (below this harness's resolution)".
std::string Delays(const std::vector<double>& ms, const std::vector<bool>& together) {
  std::vector<double> apart;
  int same = 0;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (ms[i] < 0) continue;
    if (together[i]) ++same;
    else apart.push_back(ms[i]);
  }
  char text[256];
  if (apart.empty())
    std::snprintf(text, sizeof text, "all %d came in one wake-up of the harness with the caller's bytes (below its "
                  "resolution)", same);
  else
    std::snprintf(text, sizeof text, "median %.3f ms, worst %.3f ms over %zu bursts seen apart; %d came in one "
                  "wake-up with the caller's bytes (below this harness's resolution)",
                  Median(apart), *std::max_element(apart.begin(), apart.end()), apart.size(), same);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int spins = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::printf("on CPU %d with all it starts; load average %s\n", bench::PinToOneCpu(), bench::LoadAverage().c_str());
  const std::string dir = bench::PrepareNode("jpwatchbench", 9);
  ReportStartUpCost(dir);

  Door door = StartDoor(dir);
  const int watcher = Attach(dir);
  if (watcher < 0) {
    std::fprintf(stderr, "no watch socket\n");
    return 1;
  }
  const Jpwatch jpwatch = StartJpwatch(dir);
  watch::Decoder decoder(watch::kMaxPayload);
  const Burst opening = Send(door, watcher, decoder, jpwatch.terminal, "", "] to continue...");
  std::printf("attach (whole screen): %zu bytes in %d messages\n", opening.watcherBytes, opening.watcherMessages);
  Send(door, watcher, decoder, jpwatch.terminal, "\r", "Command ");
  Send(door, watcher, decoder, jpwatch.terminal, "p\r", "] to continue...");
  const Burst screen = Send(door, watcher, decoder, jpwatch.terminal, "\r", "Place Your Bet ");
  std::printf("game screen: caller %zu bytes; watcher %zu bytes in %d messages (flushes)\n", screen.callerBytes,
              screen.watcherBytes, screen.watcherMessages);
  std::vector<double> bytes, messages, caller, first, last, screen_first, screen_last;
  std::vector<bool> first_together, last_together, screen_first_together, screen_last_together;
  for (int i = 0; i < spins; ++i) {
    const Burst spin = Send(door, watcher, decoder, jpwatch.terminal, i == 0 ? "1000\r" : "\r", "Place Your Bet ");
    bytes.push_back(static_cast<double>(spin.watcherBytes));
    messages.push_back(spin.watcherMessages);
    caller.push_back(static_cast<double>(spin.callerBytes));
    first.push_back(spin.firstDelayMs);
    last.push_back(spin.lastDelayMs);
    screen_first.push_back(spin.screenFirstMs);
    screen_last.push_back(spin.screenLastMs);
    first_together.push_back(spin.firstTogether);
    last_together.push_back(spin.lastTogether);
    screen_first_together.push_back(spin.screenFirstTogether);
    screen_last_together.push_back(spin.screenLastTogether);
  }
  std::printf("per spin (median of %d): caller %.0f bytes; watcher %.0f bytes in %.0f messages (flushes)\n", spins,
              Median(caller), Median(bytes), Median(messages));
  std::printf("delay caller's burst -> watcher's update: first bytes %s\n", Delays(first, first_together).c_str());
  std::printf("                                        last bytes %s\n", Delays(last, last_together).c_str());
  std::printf("delay caller's burst -> jpwatch's screen: first bytes %s\n",
              Delays(screen_first, screen_first_together).c_str());
  std::printf("                                         last bytes %s\n",
              Delays(screen_last, screen_last_together).c_str());
  if (!decoder.error().empty()) std::printf("watcher stream error: %s\n", decoder.error().c_str());
  kill(jpwatch.pid, SIGKILL);
  waitpid(jpwatch.pid, nullptr, 0);
  close(jpwatch.terminal);
  kill(door.pid, SIGKILL);
  waitpid(door.pid, nullptr, 0);
  close(watcher);
  close(door.socket);
  std::filesystem::remove_all(dir);
  return 0;
}
