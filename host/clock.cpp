// host/clock.cpp: wall clock, virtual clock and the BIOS tick counter.
#include "host/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "host/settings.h"
#include "host/system_time.h"

namespace host {
namespace {

enum class Mode { Real, Virtual, Offset };

struct ClockState {
  Mode mode = Mode::Real;
  std::int64_t virtual_ms = 0;
  std::int64_t offset_ms = 0;  // Offset mode: added to the monotonic clock
  std::optional<std::int64_t> zone_offset_ms;  // set by a test; else the system's
};

ClockState& state() {
  static ClockState s;
  return s;
}

// Date and time of day of a NowMs() moment (a local time counted as if UTC).
struct Broken {
  int year, month, day, hour, minute, second;
};

Broken BreakDown(std::int64_t ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> moment{milliseconds{ms}};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss time{floor<seconds>(moment - day)};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
}

std::int64_t MsSinceMidnight(std::int64_t ms) {
  const std::int64_t day = 86400000;
  return ((ms % day) + day) % day;
}

// The system zone's offset at a UTC moment. A zone changes its offset (summer
// time, a new law) only at the start of a minute, so it is looked up once a
// minute: the console reads the clock at every line it prints, and the time
// zone's rules cost far more than the rest of that.
std::int64_t SystemZoneOffsetAt(std::int64_t utc_ms) {
  struct Offset {
    std::int64_t minute = std::numeric_limits<std::int64_t>::min();  // the UTC minute it holds for
    std::int64_t ms = 0;
  };
  thread_local Offset offset;
  const std::int64_t minute = utc_ms / 60000 - (utc_ms % 60000 < 0 ? 1 : 0);
  if (minute != offset.minute) offset = {minute, system_time::ZoneOffsetMsAt(minute * 60000)};
  return offset.ms;
}

}  // namespace

std::int64_t LocalMsAt(std::int64_t utc_ms) { return utc_ms + SystemZoneOffsetAt(utc_ms); }

std::int64_t NowMs() {
  auto& s = state();
  switch (s.mode) {
    case Mode::Virtual: return s.virtual_ms;
    case Mode::Offset: return s.offset_ms + system_time::MonotonicMs();
    case Mode::Real: break;
  }
  return LocalMsAt(system_time::UtcMs());
}

std::int64_t ZoneOffsetMs() {
  const auto& zone = state().zone_offset_ms;
  return zone ? *zone : SystemZoneOffsetAt(system_time::UtcMs());
}

std::int64_t UtcNowMs() {
  const auto& s = state();
  if (s.mode == Mode::Real && !s.zone_offset_ms) return system_time::UtcMs();
  return NowMs() - ZoneOffsetMs();
}

std::string DateText() {
  const Broken t = BreakDown(NowMs());
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

std::string TimeText() {
  // By hand rather than through snprintf: the console reads the time after
  // every line it prints, each step of an animation too.
  const Broken t = BreakDown(NowMs());
  auto digit = [](int value) { return static_cast<char>('0' + value); };
  const char text[8] = {digit(t.hour / 10),   digit(t.hour % 10),   ':', digit(t.minute / 10),
                        digit(t.minute % 10), ':', digit(t.second / 10), digit(t.second % 10)};
  return std::string(text, sizeof text);
}

std::int32_t SecondsSinceMidnight() { return static_cast<std::int32_t>(MsSinceMidnight(NowMs()) / 1000); }

// 18.2065 ticks a second: tick n starts at n * 65536000 / 1193180 ms.
static constexpr std::int64_t kTickNum = 65536000;
static constexpr std::int64_t kTickDen = 1193180;

std::uint32_t Ticks() {
  return static_cast<std::uint32_t>(MsSinceMidnight(NowMs()) * kTickDen / kTickNum);
}

std::int64_t TickDeadlineMs(int ticks_from_now) {
  const std::int64_t now = NowMs();
  const std::int64_t since_midnight = MsSinceMidnight(now);
  const std::int64_t tick = since_midnight * kTickDen / kTickNum;
  const std::int64_t target = tick + ticks_from_now;
  // ceil(target * kTickNum / kTickDen): the first millisecond of that tick
  const std::int64_t target_ms = (target * kTickNum + kTickDen - 1) / kTickDen;
  return now - since_midnight + target_ms;
}

namespace clock {

std::int64_t ParseLocal(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return -1;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59)
    return -1;
  using namespace std::chrono;
  // A day past the month's end runs on into the next month.
  const sys_days first{year{y} / mo / 1};
  const auto moment = first + days{d - 1} + hours{h} + minutes{mi} + seconds{s};
  return duration_cast<milliseconds>(moment.time_since_epoch()).count();
}

void UseVirtual(std::int64_t start_ms) {
  state().mode = Mode::Virtual;
  state().virtual_ms = start_ms;
}

void Advance(std::int64_t ms) {
  if (state().mode == Mode::Virtual) state().virtual_ms += ms;
}

bool IsVirtual() { return state().mode == Mode::Virtual; }

void UseOffset(std::int64_t start_ms) {
  state().mode = Mode::Offset;
  state().offset_ms = start_ms - system_time::MonotonicMs();
}

void UseReal() { state().mode = Mode::Real; }

void UseZoneOffset(std::int64_t offset_ms) { state().zone_offset_ms = offset_ms; }

void UseSystemZone() { state().zone_offset_ms.reset(); }

// The moment a faketime setting means, or -1: "+N" or "-N" seconds with an
// optional unit (m, h, d, y), or a date "[@]YYYY-MM-DD HH:MM:SS" at which the
// clock starts. Speed and step modifiers after a blank are not honoured.
std::int64_t FaketimeStart(const std::string& setting, std::int64_t real_now_ms) {
  std::string text = setting.substr(std::min(setting.find_first_not_of(' '), setting.size()));
  if (text.empty()) return -1;
  if (text[0] == '+' || text[0] == '-') {
    char* end = nullptr;
    const double amount = std::strtod(text.c_str(), &end);
    double unit = 1;
    switch (*end) {
      case 'm': unit = 60; break;
      case 'h': unit = 3600; break;
      case 'd': unit = 86400; break;
      case 'y': unit = 365 * 86400.0; break;
      default: break;
    }
    return real_now_ms + static_cast<std::int64_t>(amount * unit * 1000);
  }
  if (text[0] == '@') text.erase(0, 1);
  return ParseLocal(text.substr(0, 19));
}

void Configure(const Settings& settings) {
  if (!settings.clock.empty()) {
    const std::int64_t start = ParseLocal(settings.clock);
    if (start >= 0) UseOffset(start);
    return;
  }
  // faketime preloads itself into dynamically linked programs; a static
  // program (no program interpreter) never sees it, so it reads the setting.
  if (settings.faketime && !system_time::FaketimeReachesUs()) {
    const std::int64_t start = FaketimeStart(*settings.faketime, LocalMsAt(system_time::UtcMs()));
    if (start >= 0) UseOffset(start);
  }
}

void ConfigureFromEnvironment() { Configure(SettingsFromEnvironment()); }

}  // namespace clock
}  // namespace host
