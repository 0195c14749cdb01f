// host/win32/system_time.cpp: the system's clocks for host/clock.cpp.
#include "host/system_time.h"

#include <windows.h>

namespace host::system_time {

std::int64_t MonotonicMs() {
  // The performance counter: GetTickCount64 moves in steps of 10 to 16 ms.
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const std::int64_t count = now.QuadPart;
  return count / frequency * 1000 + count % frequency * 1000 / frequency;
}

std::int64_t LocalMs() {
  // The local date and time read as if they were UTC, then counted from 1970.
  SYSTEMTIME local{};
  GetLocalTime(&local);
  FILETIME as_utc{};
  SystemTimeToFileTime(&local, &as_utc);
  const std::int64_t ticks = (static_cast<std::int64_t>(as_utc.dwHighDateTime) << 32) | as_utc.dwLowDateTime;
  constexpr std::int64_t kMsFrom1601To1970 = 11644473600000;
  return ticks / 10000 - kMsFrom1601To1970;
}

std::int64_t ZoneOffsetMs() {
  // One UTC moment and its local time under the zone's rules of that moment.
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return 0;
  FILETIME utc_file{}, local_file{};
  SystemTimeToFileTime(&utc, &utc_file);
  SystemTimeToFileTime(&local, &local_file);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return (ticks(local_file) - ticks(utc_file)) / 10000;
}

std::int64_t LocalMsAt(std::int64_t utc_ms) {
  constexpr std::int64_t kMsFrom1601To1970 = 11644473600000;
  const std::uint64_t ticks = static_cast<std::uint64_t>(utc_ms + kMsFrom1601To1970) * 10000;
  const FILETIME utc_file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{}, local{};
  FileTimeToSystemTime(&utc_file, &utc);
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  FILETIME as_utc{};
  SystemTimeToFileTime(&local, &as_utc);
  const std::int64_t local_ticks = (static_cast<std::int64_t>(as_utc.dwHighDateTime) << 32) | as_utc.dwLowDateTime;
  return local_ticks / 10000 - kMsFrom1601To1970;
}

// No faketime library reaches a Windows program.
bool FaketimeReachesUs() { return false; }

}  // namespace host::system_time
