// host/clock.h: the system date and time and the 18.2-per-second tick counter.
// Real time by default (faketime works, since it is read through the C library);
// tests switch to a virtual clock that only moves when told to or when a wait
// has nothing else to wait for; end-to-end tests start a clock at a set moment
// that then runs at the real rate (JACKPOTR_CLOCK="YYYY-MM-DD HH:MM:SS").
//
// Each system gives only a monotonic clock, its UTC time and the zone's offset
// at a moment (host/system_time.h); local time (NowMs, the scale everything
// above counts in) is UTC plus that offset, worked out here alone, the offset
// looked up at most once a minute (a zone changes its offset only at the start
// of a minute). UtcNowMs is the same moment in UTC, for a logoff time a BBS
// writes in UTC.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// Local wall time in milliseconds since the epoch, as this process sees it:
// the local date and time counted as if they were UTC, so that date
// arithmetic needs no further time-zone work.
std::int64_t NowMs();

// The moment NowMs() stands for, in milliseconds since the epoch in UTC:
// NowMs() less ZoneOffsetMs(). What a BBS writes in UTC (a logoff time) is
// measured against this.
std::int64_t UtcNowMs();

// How far local time is ahead of UTC now (negative west of Greenwich): the
// system zone's offset at the present moment, or the one a test set.
std::int64_t ZoneOffsetMs();

// The local time (NowMs() scale) of a moment given in UTC, under the
// system zone's rules for that moment.
std::int64_t LocalMsAt(std::int64_t utc_ms);

// "MM-DD-YYYY" and "HH:MM:SS" of NowMs().
std::string DateText();
std::string TimeText();
// The seconds since local midnight of NowMs(): the time TimeText() shows,
// as a count, for the checks that only compare times.
std::int32_t SecondsSinceMidnight();

// BIOS tick counter: ticks of 1193180/65536 Hz since local midnight.
std::uint32_t Ticks();
// The moment (NowMs scale) at which the tick counter reaches ticks_from_now
// ticks after the present one.
std::int64_t TickDeadlineMs(int ticks_from_now);

struct Settings;

namespace clock {
// Local time "YYYY-MM-DD HH:MM:SS" to NowMs() scale; -1 when malformed.
std::int64_t ParseLocal(const std::string& text);
// Virtual clock starting at start_ms; it moves only by Advance and by waits.
void UseVirtual(std::int64_t start_ms);
void Advance(std::int64_t ms);
bool IsVirtual();
// A clock that starts at start_ms and runs at the real rate.
void UseOffset(std::int64_t start_ms);
// Back to the system clock.
void UseReal();
// The local time zone's offset from UTC that ZoneOffsetMs gives, for tests;
// by default (and after UseSystemZone) the system's own at the moment.
void UseZoneOffset(std::int64_t offset_ms);
void UseSystemZone();
// Starts the clock at JACKPOTR_CLOCK, or else at a faketime setting
// (FAKETIME) that a static program would otherwise never see; once, at
// start-up. ConfigureFromEnvironment: the same for a program that reads no
// other setting.
void Configure(const Settings& settings);
void ConfigureFromEnvironment();
// The moment a FAKETIME setting names, given the real time; -1 when unreadable.
std::int64_t FaketimeStart(const std::string& setting, std::int64_t real_now_ms);
}  // namespace clock

}  // namespace host
