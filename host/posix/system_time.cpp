// host/posix/system_time.cpp: the system's clocks for host/clock.cpp.
#include "host/system_time.h"

#include <sys/auxv.h>

#include <ctime>
#include <limits>

namespace host::system_time {

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t LocalMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return LocalMsAt(static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

std::int64_t LocalMsAt(std::int64_t utc_ms) {
  // A zone changes its offset (summer time, a new law) only at the start of
  // a minute, so the offset is looked up once a minute: the console reads
  // the clock at every line it prints, and the time zone's rules cost far
  // more than the rest of that.
  struct Offset {
    std::int64_t minute = std::numeric_limits<std::int64_t>::min();  // the UTC minute it holds for
    std::int64_t ms = 0;
  };
  thread_local Offset offset;
  const std::int64_t minute = utc_ms / 60000 - (utc_ms % 60000 < 0 ? 1 : 0);
  if (minute != offset.minute) {
    const time_t secs = static_cast<time_t>(minute * 60);
    std::tm local{};
    localtime_r(&secs, &local);
    offset = {minute, (static_cast<std::int64_t>(timegm(&local)) - minute * 60) * 1000};
  }
  return utc_ms + offset.ms;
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
