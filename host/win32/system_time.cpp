// host/win32/system_time.cpp: the system's clocks for host/clock.cpp.
//
// The performance counter, and `GetLocalTime` counted as if UTC; the zone's offset from
// `SystemTimeToTzSpecificLocalTime`.
#include "host/system_time.h"

#include <windows.h>

namespace host::system_time {
namespace {

constexpr std::int64_t kMsFrom1601To1970 = 11644473600000;

std::int64_t Ticks(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

FILETIME FileTimeOfUtcMs(std::int64_t utc_ms) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(utc_ms + kMsFrom1601To1970) * 10000;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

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

std::int64_t UtcMs() {
  // The precise reading where Windows has it (8 and later); before that the
  // system time moves in steps of the timer's tick.
  using Reader = void(WINAPI*)(LPFILETIME);
  static const Reader read = [] {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto precise = reinterpret_cast<Reader>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime")));
    return precise != nullptr ? precise : &GetSystemTimeAsFileTime;
  }();
  FILETIME now{};
  read(&now);
  return Ticks(now) / 10000 - kMsFrom1601To1970;
}

std::int64_t ZoneOffsetMsAt(std::int64_t utc_ms) {
  // The moment's local date and time under the zone's rules for it, less
  // the moment itself.
  const FILETIME utc_file = FileTimeOfUtcMs(utc_ms);
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&utc_file, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return 0;
  FILETIME local_file{};
  if (!SystemTimeToFileTime(&local, &local_file)) return 0;
  return (Ticks(local_file) - Ticks(utc_file)) / 10000;
}

// No faketime library reaches a Windows program.
bool FaketimeReachesUs() { return false; }

}  // namespace host::system_time
