// bench/watch_bench.cpp: what the watch socket costs a visit and what a
// watcher receives. Prints: the time the socket adds to start-up (creating
// and removing it, in this process), the bytes and messages a watcher gets
// for the game screen and per spin, and the delay from the caller's burst to
// the watcher's update, and to the screen of jpwatch itself, attached on a
// terminal of its own. The door's idle figures with the socket in place come
// from bench_door_bench.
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

#include "host/watch.h"
#include "host/watch_protocol.h"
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
  for (int i = 0; i < 201; ++i) {
    const auto start = Clock::now();
    watch::Start(1, nullptr);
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
  const std::string path = watch::SocketPath(dir + "/nodes", 9);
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
  double firstDelayMs = -1, lastDelayMs = -1;
  double screenFirstMs = -1, screenLastMs = -1;
};

Burst Send(Door& door, int watcher, watch::Decoder& decoder, int screen, const std::string& keys,
           const std::string& until) {
  Burst b;
  if (write(door.socket, keys.data(), keys.size()) < 0) return b;
  Clock::time_point caller_first{}, caller_last{}, watcher_first{}, watcher_last{}, screen_first{}, screen_last{};
  std::size_t screen_bytes = 0;
  std::string caller_text;
  char buffer[65536];
  for (;;) {
    pollfd fds[3] = {{door.socket, POLLIN, 0}, {watcher, POLLIN, 0}, {screen, POLLIN, 0}};
    const bool done = caller_text.find(until) != std::string::npos;
    if (poll(fds, 3, done ? 300 : 5000) <= 0) break;
    const auto now = Clock::now();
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
  if (b.callerBytes && b.watcherBytes) {
    b.firstDelayMs = Ms(watcher_first - caller_first);
    b.lastDelayMs = Ms(watcher_last - caller_last);
  }
  if (b.callerBytes && screen_bytes) {
    b.screenFirstMs = Ms(screen_first - caller_first);
    b.screenLastMs = Ms(screen_last - caller_last);
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const int spins = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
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
  for (int i = 0; i < spins; ++i) {
    const Burst spin = Send(door, watcher, decoder, jpwatch.terminal, i == 0 ? "1000\r" : "\r", "Place Your Bet ");
    bytes.push_back(static_cast<double>(spin.watcherBytes));
    messages.push_back(spin.watcherMessages);
    caller.push_back(static_cast<double>(spin.callerBytes));
    first.push_back(spin.firstDelayMs);
    last.push_back(spin.lastDelayMs);
    screen_first.push_back(spin.screenFirstMs);
    screen_last.push_back(spin.screenLastMs);
  }
  std::printf("per spin (median of %d): caller %.0f bytes; watcher %.0f bytes in %.0f messages (flushes)\n", spins,
              Median(caller), Median(bytes), Median(messages));
  std::printf("delay caller's burst -> watcher's update: first bytes median %.3f ms, last bytes median %.3f ms, "
              "worst last %.3f ms\n",
              Median(first), Median(last), *std::max_element(last.begin(), last.end()));
  std::printf("delay caller's burst -> jpwatch's screen: first bytes median %.3f ms, last bytes median %.3f ms, "
              "worst last %.3f ms\n",
              Median(screen_first), Median(screen_last), *std::max_element(screen_last.begin(), screen_last.end()));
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
