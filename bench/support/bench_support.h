// bench/support/bench_support.h: what the benchmarks share: times in
// milliseconds, medians, and a node directory the real door can start in.
#pragma once
#include <chrono>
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

}  // namespace bench
