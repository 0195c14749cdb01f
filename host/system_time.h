// host/system_time.h: what each system's own clock gives the shared clock
// (host/clock.cpp), which derives local time from it; nothing outside host/
// uses it.
#pragma once
#include <cstdint>

namespace host::system_time {

// Milliseconds of a clock that only runs forwards, from any start.
std::int64_t MonotonicMs();
// The system's time: milliseconds since the epoch in UTC.
std::int64_t UtcMs();
// How far local time is ahead of UTC at the moment utc_ms (milliseconds
// since the epoch), negative west of Greenwich, as the system's time-zone
// rules for that moment give it (summer time included).
std::int64_t ZoneOffsetMsAt(std::int64_t utc_ms);
// Whether a faketime library has the chance to change what UtcMs reads
// (it preloads itself into dynamically linked programs only).
bool FaketimeReachesUs();

}  // namespace host::system_time
