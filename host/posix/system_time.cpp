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

std::int64_t LocalMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  return (static_cast<std::int64_t>(timegm(&local))) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t ZoneOffsetMs() {
  const time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

// A static program has no program interpreter, so nothing was preloaded.
bool FaketimeReachesUs() { return getauxval(AT_BASE) != 0; }

}  // namespace host::system_time
