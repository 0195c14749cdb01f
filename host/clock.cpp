// host/clock.cpp: wall clock, virtual clock and the BIOS tick counter.
#include "host/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <sys/auxv.h>

namespace host {
namespace {

enum class Mode { Real, Virtual, Offset };

struct ClockState {
  Mode mode = Mode::Real;
  std::int64_t virtual_ms = 0;
  std::int64_t offset_ms = 0;  // Offset mode: added to the monotonic clock
};

ClockState& state() {
  static ClockState s;
  return s;
}

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Local time as the epoch count of a clock whose time zone is UTC, so that
// date arithmetic needs no further time-zone work.
std::int64_t RealLocalMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  return (static_cast<std::int64_t>(timegm(&local))) * 1000 + ts.tv_nsec / 1000000;
}

std::tm Broken(std::int64_t ms) {
  time_t secs = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm t{};
  gmtime_r(&secs, &t);
  return t;
}

std::int64_t MsSinceMidnight(std::int64_t ms) {
  const std::int64_t day = 86400000;
  return ((ms % day) + day) % day;
}

}  // namespace

std::int64_t NowMs() {
  auto& s = state();
  switch (s.mode) {
    case Mode::Virtual: return s.virtual_ms;
    case Mode::Offset: return s.offset_ms + MonotonicMs();
    case Mode::Real: break;
  }
  return RealLocalMs();
}

std::string DateText() {
  std::tm t = Broken(NowMs());
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return buf;
}

std::string TimeText() {
  std::tm t = Broken(NowMs());
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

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
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return static_cast<std::int64_t>(timegm(&t)) * 1000;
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
  state().offset_ms = start_ms - MonotonicMs();
}

void UseReal() { state().mode = Mode::Real; }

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

void ConfigureFromEnvironment() {
  if (const char* text = std::getenv("JACKPOTR_CLOCK"); text != nullptr && *text != '\0') {
    const std::int64_t start = ParseLocal(text);
    if (start >= 0) UseOffset(start);
    return;
  }
  // faketime preloads itself into dynamically linked programs; a static
  // program (no program interpreter) never sees it, so it reads the setting.
  const char* faked = std::getenv("FAKETIME");
  if (faked != nullptr && getauxval(AT_BASE) == 0) {
    const std::int64_t start = FaketimeStart(faked, RealLocalMs());
    if (start >= 0) UseOffset(start);
  }
}

}  // namespace clock
}  // namespace host
