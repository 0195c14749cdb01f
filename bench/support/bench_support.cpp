// bench/support/bench_support.cpp
#include "support/bench_support.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/config_record.h"

namespace bench {
namespace {

// Opens in binary mode so the "\r\n" line ends reach the file exactly as given, replacing any
// earlier contents.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// Keeps fractions of a millisecond, so a duration of 1,500 microseconds gives 1.5.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes the values by copy, so sorting leaves the caller's vector in its original order. With an
// even count it returns the upper of the two middle values: {1, 2, 3, 4} gives values[2], which is
// 3.
double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// mkdtemp replaces the XXXXXX in the pattern's own buffer, so the name it returns is the directory
// it created. The score, configuration and DOOR32.SYS files are then written into that directory.
std::string PrepareNode(const std::string& prefix, int node) {
  std::string pattern = "/tmp/" + prefix + ".XXXXXX";
  const std::string dir = mkdtemp(pattern.data());
  WriteText(dir + "/JACKPOTR.SCO", "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");
  ConfigRecord record;
  record.version = kConfigVersion;
  StoreConfigText(record.bbsName, "Bench BBS");
  StoreConfigText(record.ansiBulletinPath, "");
  StoreConfigText(record.asciiBulletinPath, "");
  WriteText(dir + "/JACKPOTR.CFG", SerializeConfigRecord(record));
  // The node number is written as the last line. A directory made for node 9 therefore ends its
  // DOOR32.SYS with "9\r\n".
  WriteText(dir + "/door32.sys", "2\r\n3\r\n115200\r\nBench BBS\r\n1\r\nBench Caller\r\nbencher\r\n100\r\n60\r\n1\r\n" +
                                     std::to_string(node) + "\r\n");
  return dir;
}

// The child keeps its end of the pair as descriptor 3. The parent closes that end, so its own end
// reads end-of-file once the door and everything it started have exited.
Door StartOnSocket(const std::string& dir, const std::function<void()>& exec) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  Door door;
  door.started = Clock::now();
  door.pid = fork();
  if (door.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(2);
    dup2(sv[1], 3);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // Runs after the dup2 calls, so it closes the pair's original descriptors and anything else
    // inherited between 4 and 63, while 0 to 3 stay open.
    for (int fd = 4; fd < 64; ++fd) close(fd);
    exec();
    _exit(127);
  }
  close(sv[1]);
  door.socket = sv[0];
  return door;
}

int PinToOneCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  // Keeps the highest CPU in the allowed set: if CPUs 0 to 3 are allowed, it pins to 3.
  int cpu = -1;
  for (int i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &allowed)) cpu = i;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

double CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e6;
}

namespace {

// The call a trace line starts, or empty for a line that is no call of its
// own: "<... read resumed>", "+++ exited", "--- SIGHUP".
std::string CallOf(const std::string& line) {
  std::size_t at = line.find(' ');  // after the process id
  if (at == std::string::npos) return {};
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size() || line[at] == '<' || line[at] == '+' || line[at] == '-') return {};
  const std::size_t paren = line.find('(', at);
  if (paren == std::string::npos) return {};
  return line.substr(at, paren - at);
}

}  // namespace

std::string Syscalls::Summary(std::size_t most) const {
  std::vector<std::pair<long, std::string>> ranked;
  // Negating the counts lets an ascending sort put the largest count first, with ties ordered by
  // name. With byName {write:125, fcntl:124, read:3}, a total of 252 and most 2, this gives "252
  // (125 write, 124 fcntl, ...)".
  for (const auto& [name, count] : byName) ranked.push_back({-count, name});
  std::sort(ranked.begin(), ranked.end());
  std::string text = std::to_string(total) + " (";
  for (std::size_t i = 0; i < ranked.size() && i < most; ++i)
    text += (i ? ", " : "") + std::to_string(-ranked[i].first) + " " + ranked[i].second;
  if (ranked.size() > most) text += ", ...";
  return text + ")";
}

Syscalls CountSyscalls(const std::string& trace, long from_line, long to_line) {
  std::ifstream in(trace);
  Syscalls calls;
  long number = 0;
  // number counts lines from 0, so from_line is included and to_line is excluded. A split call is
  // counted once, on its first line, because CallOf rejects the "<... resumed>" half.
  for (std::string line; std::getline(in, line); ++number) {
    if (number < from_line) continue;
    if (to_line >= 0 && number >= to_line) break;
    const std::string call = CallOf(line);
    if (call.empty()) continue;
    ++calls.total;
    ++calls.byName[call];
  }
  return calls;
}

long TraceLines(const std::string& trace) {
  std::ifstream in(trace);
  long lines = 0;
  // The count equals the 0-based number of the next line strace writes, which makes it usable as
  // CountSyscalls' from_line.
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

long LineAfterFirstWriteTo(const std::string& trace, int fd) {
  std::ifstream in(trace);
  long number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string call = CallOf(line);
    if (call != "write" && call != "writev" && call != "send" && call != "sendto" && call != "sendmsg") continue;
    // The match starts right after the opening parenthesis, so fd 3 matches "write(3, " but not
    // "write(13, ". The returned count is 1-based, which is the 0-based number of the following
    // line.
    if (line.compare(line.find('(') + 1, std::to_string(fd).size() + 2, std::to_string(fd) + ", ") == 0)
      return number;
  }
  return -1;
}

std::vector<std::string> Traced(const std::string& trace, std::vector<std::string> program) {
  // With -f, calls from forked children go to the same file, each line prefixed with the process
  // id that CallOf skips.
  std::vector<std::string> argv{"strace", "-f", "-qq", "-o", trace};
  argv.insert(argv.end(), program.begin(), program.end());
  return argv;
}

void ExecVector(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  // execvp takes non-const pointers; these point into argv's strings, which must stay alive until
  // the exec.
  for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  execvp(pointers[0], pointers.data());
}

std::vector<std::string> Counted(const std::string& log, std::vector<std::string> program) {
  std::vector<std::string> argv{"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                "--log-file=" + log};
  argv.insert(argv.end(), program.begin(), program.end());
  return argv;
}

long long CountedInstructions(const std::string& log) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("Collected : ");
    // 12 is the length of "Collected : ", so atoll reads the number that follows it.
    if (at != std::string::npos) return std::atoll(line.c_str() + at + 12);
  }
  return -1;
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // When PATH is unset, /usr/bin and /bin are searched instead; empty PATH entries are skipped.
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string Ratio(double figure, double floor) {
  // Returns "-" for the -1 "none" marks or a non-positive floor. A figure of 3.0 over a floor of
  // 1.5 gives "2.00x".
  if (floor <= 0 || figure < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", figure / floor);
  return text;
}

}  // namespace bench
