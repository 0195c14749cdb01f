// host/posix/system_time.cpp: the system's clocks for host/clock.cpp.
#include "host/system_time.h"

#include <sys/auxv.h>

#include <ctime>

namespace host::system_time {

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t UtcMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t ZoneOffsetMsAt(std::int64_t utc_ms) {
  const std::int64_t seconds = utc_ms / 1000 - (utc_ms % 1000 < 0 ? 1 : 0);
  const time_t moment = static_cast<time_t>(seconds);
  std::tm local{};
  localtime_r(&moment, &local);
  return (static_cast<std::int64_t>(timegm(&local)) - seconds) * 1000;
}

// A static program has no program interpreter, so nothing was preloaded.
bool FaketimeReachesUs() { return getauxval(AT_BASE) != 0; }

}  // namespace host::system_time
