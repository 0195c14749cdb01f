// bench/support/bench_support.h: what the benchmarks share: times in
// milliseconds, medians, and a node directory the real door can start in.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d);
double Median(std::vector<double> values);  // -1 when there are none

// A new directory under /tmp (its name starting with prefix) with the first
// score file, a configuration and a DOOR32.SYS for node whose line 2 names
// descriptor 3, the socket the caller is on.
std::string PrepareNode(const std::string& prefix, int node);

// A door started as a BBS starts it: in dir, the caller on a socket as its
// descriptor 3, nothing on 0 to 2, no other descriptors; exec, run in the
// child, sets the environment and execs.
struct Door {
  pid_t pid = -1;
  int socket = -1;           // the caller's end
  Clock::time_point started;  // just before the fork
};
Door StartOnSocket(const std::string& dir, const std::function<void()>& exec);

// Runs this process and all it starts on one CPU (the last one it may use),
// so a program and the harness that times it take turns as on a busy
// machine, and no figure rests on a second core. Returns the CPU.
int PinToOneCpu();

// A process's time on a CPU so far, in milliseconds, from the scheduler's own
// count (nanoseconds, unlike the sampled split of rusage).
double CpuMs(pid_t pid);

// The system calls strace wrote to a file (strace -f -o file): each call once,
// whether strace split it over two lines or not.
struct Syscalls {
  long total = 0;
  std::map<std::string, long> byName;
  std::string Summary(std::size_t most = 4) const;  // "379 (125 write, 124 fcntl, ...)"
};
// The calls in lines [from_line, to_line) of the trace; to_line -1 is the end.
Syscalls CountSyscalls(const std::string& trace, long from_line = 0, long to_line = -1);
// Lines the trace holds now: a mark for CountSyscalls.
long TraceLines(const std::string& trace);
// The line after the first call that writes to descriptor fd (write, writev,
// send, sendto, sendmsg), or -1.
long LineAfterFirstWriteTo(const std::string& trace, int fd);

// The argument vector that runs program under strace, tracing every call of
// it and its children into trace; for execvp.
std::vector<std::string> Traced(const std::string& trace, std::vector<std::string> program);
void ExecVector(const std::vector<std::string>& argv);  // execvp; returns only on failure

// The argument vector that runs program under callgrind, its report (the
// instructions it ran) into log; for execvp.
std::vector<std::string> Counted(const std::string& log, std::vector<std::string> program);
// The instructions that log's program ran, or -1 when it holds no total.
long long CountedInstructions(const std::string& log);
// Whether name is a program on PATH.
bool HaveProgram(const std::string& name);

// The machine's load averages (/proc/loadavg's first three fields), to print
// beside figures that other programs on the machine can move.
std::string LoadAverage();

// "1.23x": a figure over its floor.
std::string Ratio(double figure, double floor);

}  // namespace bench
