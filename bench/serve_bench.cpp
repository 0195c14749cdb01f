// bench/serve_bench.cpp: jpserve at 500 visits at once, beside a floor (a
// bare server that forks per connection and writes one byte). Prints: the
// time 500 callers take to reach their opening screens; the server's and the
// visits' CPU while the 500 sit at it, and each visit's private memory;
// accept to first byte with 500 visits in play, beside the floor's with 500
// of its connections held, medians of interleaved runs; whether 500 callers
// hanging up at once all have their visits saved; and how long a real
// caller waits for his opening screen while 1,000 silent or garbage
// connections are held. It runs itself and all it starts on one CPU.
//
//   bench_serve_bench [visits]      (default 500)
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serve/boards.h"
#include "support/bench_support.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;

const std::string kSecret = "bench-s3cret";
constexpr const char* kOpening = "to continue...";

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

void Send(int fd, const std::string& bytes) { (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

std::string Hello(const std::string& alias) {
  return std::string(1, '\0') + kSecret + '\0' + "[BNCH]" + alias + '\0' + "ansi-bbs/38400" + '\0';
}

// jpserve in a door folder of its own, serving one board with room for all.
struct Server {
  std::string dir;
  pid_t pid = -1;
  int port = 0;
};

Server StartServer(const std::string& name, int visits) {
  Server server;
  server.dir = bench::PrepareNode(name, 1);
  server.port = FreePort();
  std::ofstream(server.dir + "/JPSERVE.CFG")
      << "listen = 127.0.0.1:" << server.port << "\nconnections = 4000\nhello seconds = 10\n"
      << "board = BNCH\nname = Bench Board\nsecret = " << serve::HashSecret(kSecret) << "\nvisits = " << visits + 100
      << "\ncharset = cp437\npace = off\nminutes = 60\n";
  chmod((server.dir + "/JPSERVE.CFG").c_str(), 0600);
  server.pid = fork();
  if (server.pid == 0) {
    if (chdir(server.dir.c_str()) != 0) _exit(2);
    setenv("JACKPOTR_CLOCK", "2026-12-15 10:00:00", 1);
    const int log = open("jpserve.log", O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(log, 2);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execl(JPSERVE_BIN, "jpserve", nullptr);
    _exit(127);
  }
  // Until it listens.
  for (int i = 0; i < 200; ++i) {
    const int fd = Connect(server.port);
    if (fd >= 0) {
      close(fd);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return server;
}

struct Floor {
  pid_t pid = -1;
  int port = 0;
};

Floor StartFloor() {
  int out[2];
  (void)!pipe(out);
  Floor floor;
  floor.pid = fork();
  if (floor.pid == 0) {
    dup2(out[1], 1);
    execl(FLOOR_FORK_SERVER_BIN, "floor_fork_server", nullptr);
    _exit(127);
  }
  close(out[1]);
  char text[16] = {};
  (void)!read(out[0], text, sizeof text - 1);
  close(out[0]);
  floor.port = std::atoi(text);
  return floor;
}

void Stop(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Waits until every socket has shown text (or ended); how many did.
std::size_t WaitAll(const std::vector<int>& fds, const std::string& text, int most_seconds) {
  std::vector<std::string> seen(fds.size());
  std::vector<bool> done(fds.size(), false);
  std::size_t count = 0;
  const auto give_up = Clock::now() + std::chrono::seconds(most_seconds);
  while (count < fds.size() && Clock::now() < give_up) {
    std::vector<pollfd> polls;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (done[i]) continue;
      polls.push_back({fds[i], POLLIN, 0});
      which.push_back(i);
    }
    if (poll(polls.data(), polls.size(), 200) <= 0) continue;
    for (std::size_t k = 0; k < polls.size(); ++k) {
      if (!polls[k].revents) continue;
      const std::size_t i = which[k];
      char bytes[4096];
      const ssize_t got = recv(fds[i], bytes, sizeof bytes, MSG_DONTWAIT);
      if (got > 0) seen[i].append(bytes, static_cast<std::size_t>(got));
      if (got == 0 || seen[i].find(text) != std::string::npos) {
        done[i] = true;
        if (got != 0) ++count;
      }
    }
  }
  return count;
}

// Milliseconds from connect to the first byte back (a hello sent at once
// when given); -1 when none came within 10 s.
double FirstByteMs(int port, const std::string& hello) {
  const auto start = Clock::now();
  const int fd = Connect(port);
  if (fd < 0) return -1;
  if (!hello.empty()) Send(fd, hello);
  pollfd one{fd, POLLIN, 0};
  char byte;
  const bool got = poll(&one, 1, 10000) == 1 && recv(fd, &byte, 1, 0) == 1;
  const double ms = Ms(Clock::now() - start);
  close(fd);
  return got ? ms : -1;
}

std::vector<pid_t> Children(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  pid_t child;
  while (in >> child) children.push_back(child);
  return children;
}

// Private memory of a process, in kB (smaps_rollup's clean and dirty private pages).
long PrivateKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long kb = 0, total = 0;
  std::string unit;
  while (in >> key) {
    if (key == "Private_Clean:" || key == "Private_Dirty:") {
      in >> kb >> unit;
      total += kb;
    } else {
      in.ignore(1 << 20, '\n');
    }
  }
  return total;
}

std::vector<int> OpenVisits(int port, int visits, const std::string& prefix) {
  std::vector<int> fds;
  for (int i = 0; i < visits; ++i) {
    const int fd = Connect(port);
    if (fd < 0) continue;
    char alias[32];
    std::snprintf(alias, sizeof alias, "%s%03d", prefix.c_str(), i);
    Send(fd, Hello(alias));
    fds.push_back(fd);
  }
  return fds;
}

}  // namespace

int main(int argc, char** argv) {
  const int visits = argc > 1 ? std::atoi(argv[1]) : 500;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  const int cpu = bench::PinToOneCpu();
  std::printf("serve bench: %d visits at once, pinned to CPU %d, load %s\n", visits, cpu,
              bench::LoadAverage().c_str());

  // 1. The visits at their opening screens: time, idle CPU, memory; then all hang up at once.
  Server server = StartServer("jpserve-bench", visits);
  auto start = Clock::now();
  std::vector<int> callers = OpenVisits(server.port, visits, "Caller");
  const std::size_t opened = WaitAll(callers, kOpening, 600);
  std::printf("  %zu of %d callers at their opening screens in %.1f s\n", opened, visits, Ms(Clock::now() - start) / 1000);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::vector<pid_t> processes = Children(server.pid);
  auto cpu_of_visits = [&] {
    double ms = 0;
    for (const pid_t pid : processes) ms += bench::CpuMs(pid);
    return ms;
  };
  const double server_before = bench::CpuMs(server.pid), visits_before = cpu_of_visits();
  constexpr int kIdleSeconds = 10;
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  const double server_idle = (bench::CpuMs(server.pid) - server_before) / (kIdleSeconds * 10.0);
  const double visits_idle = (cpu_of_visits() - visits_before) / (kIdleSeconds * 10.0);
  std::printf("  idle at the opening screens for %d s: server %.3f%% CPU, all %zu visits %.3f%% CPU together\n",
              kIdleSeconds, server_idle, processes.size(), visits_idle);
  std::vector<double> private_kb;
  for (const pid_t pid : processes) private_kb.push_back(static_cast<double>(PrivateKb(pid)));
  std::printf("  private memory a visit: median %.0f kB, most %.0f kB; the server %ld kB\n", Median(private_kb),
              private_kb.empty() ? 0.0 : *std::max_element(private_kb.begin(), private_kb.end()), PrivateKb(server.pid));

  start = Clock::now();
  for (const int fd : callers) close(fd);
  while (!Children(server.pid).empty() && Ms(Clock::now() - start) < 300000)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream scores(server.dir + "/JACKPOTR.SCO");
  std::stringstream text;
  text << scores.rdbuf();
  int saved = 0;
  for (int i = 0; i < visits; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "\"[BNCH]Caller%03d\"", i);
    if (text.str().find(name) != std::string::npos) ++saved;
  }
  std::printf("  %zu callers hung up at once: %d saved, %d lost, all ended in %.1f s\n", callers.size(), saved,
              visits - saved, Ms(Clock::now() - start) / 1000);
  Stop(server.pid);

  // 2. Accept to first byte with the visits in play, beside the floor with as many connections held.
  server = StartServer("jpserve-bench2", visits);
  callers = OpenVisits(server.port, visits, "Player");
  WaitAll(callers, kOpening, 600);
  Floor floor = StartFloor();
  std::vector<int> held;
  for (int i = 0; i < visits; ++i) held.push_back(Connect(floor.port));
  WaitAll(held, "x", 60);
  // Each probe's process is let end (a visit checks the secret and saves its
  // hang-up after the first byte) before the next run: every run finds the
  // same 500 and a quiet CPU.
  auto settle = [](pid_t parent, std::size_t count) {
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (Children(parent).size() > count && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  const std::size_t served_count = Children(server.pid).size(), floor_count = Children(floor.pid).size();
  std::vector<double> served_ms, floor_ms;
  for (int i = 0; i < 21; ++i) {
    served_ms.push_back(FirstByteMs(server.port, Hello("Probe" + std::to_string(i))));
    settle(server.pid, served_count);
    floor_ms.push_back(FirstByteMs(floor.port, ""));
    settle(floor.pid, floor_count);
  }
  const double served_median = Median(served_ms), floor_median = Median(floor_ms);
  std::printf("  accept to first byte at %d: jpserve %.2f ms, floor %.2f ms (%s)\n", visits, served_median,
              floor_median, bench::Ratio(served_median, floor_median).c_str());
  for (const int fd : held) close(fd);
  Stop(floor.pid);

  // 3. A real caller while 1,000 silent or garbage connections are held.
  std::vector<int> flood;
  for (int i = 0; i < 1000; ++i) {
    const int fd = Connect(server.port);
    if (fd < 0) continue;
    if (i % 2) Send(fd, std::string(1, '\0') + "garbage without an end \x01\x02\x03");
    flood.push_back(fd);
  }
  std::vector<double> opening_ms;
  for (int i = 0; i < 5; ++i) {
    const auto asked = Clock::now();
    const int fd = Connect(server.port);
    Send(fd, Hello("Real" + std::to_string(i)));
    const bool came = WaitAll({fd}, kOpening, 30) == 1;
    opening_ms.push_back(came ? Ms(Clock::now() - asked) : 30000);
    close(fd);
  }
  std::printf("  a caller's opening screen with %zu silent or garbage connections held: median %.0f ms, most %.0f ms\n",
              flood.size(), Median(opening_ms), *std::max_element(opening_ms.begin(), opening_ms.end()));
  for (const int fd : flood) close(fd);
  for (const int fd : callers) close(fd);
  Stop(server.pid);
  return 0;
}
