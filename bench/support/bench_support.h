// bench/support/bench_support.h: what the benchmarks share: times in
// milliseconds, medians, and a node directory the real door can start in.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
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

}  // namespace bench
