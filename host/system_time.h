// host/system_time.h: what each system's own clock gives the shared clock
// (host/clock.cpp); nothing outside host/ uses it.
#pragma once
#include <cstdint>

namespace host::system_time {

// Milliseconds of a clock that only runs forwards, from any start.
std::int64_t MonotonicMs();
// Local wall time as the epoch count of a clock whose time zone is UTC, so
// that date arithmetic needs no further time-zone work.
std::int64_t LocalMs();
// How far local time is ahead of UTC now, in milliseconds (negative west
// of Greenwich), as the system's time-zone rules give it.
std::int64_t ZoneOffsetMs();
// The same for a moment of the system's clock given in milliseconds since
// the epoch (UTC).
std::int64_t LocalMsAt(std::int64_t utc_ms);
// Whether a faketime library has the chance to change what LocalMs reads
// (it preloads itself into dynamically linked programs only).
bool FaketimeReachesUs();

}  // namespace host::system_time
