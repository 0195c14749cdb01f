// bench/windows_bench.cpp: the Windows programs as wine runs them here.
// Prints exec to first byte of jackpotr.exe with the caller on standard input
// and output (pipes, as a BBS that runs its doors so gives them), beside a
// static Windows program that writes one byte (the floor), in the same
// interleaved runs under the same wine server; then the door idle at its
// first prompt: CPU (the door's and the wine server's it needed), wake-ups
// of every thread of the door's process, and its peak memory; and the size
// of each program. Wine's own start-up and threads are in every figure, the
// floor's too: what it says of Windows itself is the ratio, not the times.
//
//   bench_windows_bench [idle-seconds]      (default 30)
//   JP_WINDOWS_BUILD=dir                    the Windows build (default build-win64
//                                           beside the sources), with its wine prefix
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/bench_support.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;

std::string WindowsBuild() {
  if (const char* dir = std::getenv("JP_WINDOWS_BUILD"); dir != nullptr && *dir != '\0') return dir;
  return JP_SOURCE_DIR "/build-win64";
}

std::string Wine() {
  for (const char* candidate : {"/usr/lib/wine/wine64", "/usr/bin/wine64", "/usr/bin/wine"})
    if (access(candidate, X_OK) == 0) return candidate;
  return {};
}

std::string WineServer() {
  for (const char* candidate : {"/usr/lib/wine/wineserver", "/usr/bin/wineserver"})
    if (access(candidate, X_OK) == 0) return candidate;
  return {};
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

long Size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A program under wine with the caller on two pipes as its standard input and
// output, started in dir.
struct Run {
  pid_t pid = -1;
  int to = -1;    // its standard input
  int from = -1;  // its standard output
  Clock::time_point started;
};

Run Start(const std::string& dir, const std::vector<std::string>& args) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  Run run;
  run.started = Clock::now();
  run.pid = fork();
  if (run.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(2);
    dup2(in[0], 0);
    dup2(out[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    for (int fd = 3; fd < 64; ++fd) close(fd);
    setenv("JACKPOTR_CLOCK", "2026-12-15 10:00:00", 1);
    setenv("JACKPOTR_CHARSET", "cp437", 1);
    setenv("JACKPOTR_PACE", "off", 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  run.to = in[1];
  run.from = out[0];
  return run;
}

// Waits up to limit_ms for more output; what came, empty at the end.
std::string ReadSome(int fd, int limit_ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, limit_ms) <= 0) return {};
  char buf[65536];
  const ssize_t n = read(fd, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

int Finish(Run& run) {
  close(run.to);
  for (std::string more = ReadSome(run.from, 10000); !more.empty(); more = ReadSome(run.from, 10000)) {
  }
  close(run.from);
  int status = 0;
  waitpid(run.pid, &status, 0);
  return status;
}

// Milliseconds from the fork to the first byte, or -1.
double FirstByte(const std::string& dir, const std::vector<std::string>& args) {
  Run run = Start(dir, args);
  if (run.pid < 0) return -1;
  const std::string first = ReadSome(run.from, 60000);
  const double ms = first.empty() ? -1 : Ms(Clock::now() - run.started);
  Finish(run);
  return ms;
}

// CPU seconds of a process, every thread of it.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  if (stat.empty()) return 0;
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  long ticks = 0;
  for (int i = 3; i <= 15; ++i) {
    fields >> f;
    if (i == 14 || i == 15) ticks += std::atol(f.c_str());
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long StatusField(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return 0;
}

// Context switches of every thread: each is a wake-up (or a preemption).
long Wakeups(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long total = 0;
  if (DIR* d = opendir(tasks.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string status = tasks + "/" + e->d_name + "/status";
      total += StatusField(status, "voluntary_ctxt_switches:") + StatusField(status, "nonvoluntary_ctxt_switches:");
    }
    closedir(d);
  }
  return total;
}

long Threads(pid_t pid) { return StatusField("/proc/" + std::to_string(pid) + "/status", "Threads:"); }

// The wine server of prefix, for the CPU it spends on the door's behalf: it
// works in a folder named after the prefix's device and inode.
pid_t WineServerOf(const std::string& prefix) {
  struct stat st {};
  if (stat(prefix.c_str(), &st) != 0) return -1;
  char name[64];
  std::snprintf(name, sizeof name, "/server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  pid_t found = -1;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream in("/proc/" + std::string(e->d_name) + "/comm");
      std::string comm;
      std::getline(in, comm);
      if (comm.rfind("wineserver", 0) != 0) continue;
      std::error_code ignored;
      const std::string cwd = std::filesystem::read_symlink("/proc/" + std::string(e->d_name) + "/cwd", ignored);
      if (cwd.size() >= std::strlen(name) && cwd.compare(cwd.size() - std::strlen(name), std::string::npos, name) == 0)
        found = pid;
    }
    closedir(d);
  }
  return found;
}

// Line 2 names no socket: the caller is on standard input and output.
void WriteStdioDropFile(const std::string& dir) {
  std::ofstream drop(dir + "/door32.sys", std::ios::binary | std::ios::trunc);
  drop << "2\r\n-1\r\n115200\r\nBench BBS\r\n1\r\nBench Caller\r\nbencher\r\n100\r\n60\r\n1\r\n1\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int idle_seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const std::string build = WindowsBuild();
  const std::string wine = Wine(), server = WineServer();
  const std::string door = build + "/jackpotr.exe", floor = build + "/floor_first_byte.exe";
  if (wine.empty() || server.empty() || !Exists(door) || !Exists(floor)) {
    std::fprintf(stderr,
                 "windows bench: needs wine and a Windows build with jackpotr.exe and floor_first_byte.exe "
                 "in %s (tools/test-windows.sh makes both)\n",
                 build.c_str());
    return 2;
  }
  const int cpu = bench::PinToOneCpu();
  setenv("WINEPREFIX", (build + "/wineprefix").c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  // One server for every run, started here so that it runs on our CPU too;
  // a session already up in the prefix is used as it is.
  if (std::system((server + " -p 2>/dev/null; " + wine + " wineboot </dev/null >/dev/null 2>&1").c_str()) != 0)
    std::fprintf(stderr, "windows bench: wineboot failed; going on\n");
  std::printf("on CPU %d with wine and all it starts; load average %s\n", cpu, bench::LoadAverage().c_str());

  std::string dir = bench::PrepareNode("jpwinbench", 1);
  WriteStdioDropFile(dir);
  const std::vector<std::string> door_args = {wine, door, "JACKPOTR.CFG", "door32.sys"};
  const std::vector<std::string> floor_args = {wine, floor};
  FirstByte(dir, door_args);  // wine's first start of a program loads its files
  FirstByte(dir, floor_args);
  std::vector<double> door_ms, floor_ms;
  const int runs = 15;
  for (int i = 0; i < runs; ++i) {
    if (const double ms = FirstByte(dir, door_args); ms >= 0) door_ms.push_back(ms);
    if (const double ms = FirstByte(dir, floor_args); ms >= 0) floor_ms.push_back(ms);
  }
  const double door_median = Median(door_ms), floor_median = Median(floor_ms);
  std::printf("exec to first byte under wine, jackpotr.exe: median %.1f ms, %s the floor (%zu of %d runs)\n",
              door_median, bench::Ratio(door_median, floor_median).c_str(), door_ms.size(), runs);
  std::printf("exec to first byte under wine, floor (static, writes one byte): median %.1f ms\n", floor_median);
  std::fflush(stdout);

  // Idle at the first prompt, as a caller who has not played today.
  std::filesystem::remove_all(dir);
  dir = bench::PrepareNode("jpwinbench", 1);
  WriteStdioDropFile(dir);
  Run run = Start(dir, door_args);
  std::string seen;
  for (std::string more = ReadSome(run.from, 60000); !more.empty(); more = ReadSome(run.from, 2000)) {
    seen += more;
    if (seen.find("to continue...") != std::string::npos) break;
  }
  if (seen.find("to continue...") == std::string::npos) {
    std::fprintf(stderr, "windows bench: the door showed no prompt: %s\n", seen.c_str());
    kill(run.pid, SIGKILL);
    Finish(run);
    return 1;
  }
  ReadSome(run.from, 1000);  // settled
  const pid_t server_pid = WineServerOf(build + "/wineprefix");
  const double cpu0 = CpuSeconds(run.pid), server0 = server_pid > 0 ? CpuSeconds(server_pid) : 0;
  const long wake0 = Wakeups(run.pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
  const double seconds = Ms(Clock::now() - t0) / 1000;
  const double door_cpu = CpuSeconds(run.pid) - cpu0;
  const double server_cpu = server_pid > 0 ? CpuSeconds(server_pid) - server0 : 0;
  const long wakes = Wakeups(run.pid) - wake0;
  const long peak_kb = StatusField("/proc/" + std::to_string(run.pid) + "/status", "VmHWM:");
  const long threads = Threads(run.pid);
  std::printf("idle at the first prompt for %d s under wine: door %.3f%% of a core, wine server %.3f%%; "
              "%.2f wake-ups a second over the door's %ld threads (wine's own included)\n",
              idle_seconds, 100 * door_cpu / seconds, 100 * server_cpu / seconds, wakes / seconds, threads);
  std::printf("peak memory of the door's process under wine: %ld kB (wine's libraries and heap included)\n",
              peak_kb);
  const int status = Finish(run);
  std::printf("after the caller's end of the line closed: exit code %d\n",
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);

  for (const char* program : {"jackpotr", "jpsetup", "jpscores", "jpleague"})
    std::printf("%s.exe: %ld bytes as built\n", program, Size(build + "/" + program + ".exe"));
  std::printf("load average at the end %s\n", bench::LoadAverage().c_str());
  std::filesystem::remove_all(dir);
  return 0;
}
