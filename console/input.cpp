// console/input.cpp: reading a line while watching the clock, the idle limit
// and the carrier; paging; the exits of a visit whose time or caller is gone.
#include <algorithm>
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "console/display.h"
#include "console/leaving.h"
#include "host/clock.h"
#include "host/hardware/keyboard.h"
#include "host/wait.h"

namespace {

constexpr std::int32_t kIdleLimitSeconds = 3 * 60;
constexpr const char* kIdleLimitText = "3";
constexpr std::int32_t kWarningSeconds = 180;
constexpr std::int32_t kDaySeconds = 86400;

[[noreturn]] void IdleExit(Door& door) {
  auto& con = door.con;
  con.leaving = true;
  ViewOf(door).BeforeIdleLine(door);
  con.outText = std::string("No input in ") + kIdleLimitText + " minutes!  Returning to BBS.";
  PrintLine(door);
  // On a modem line whose carrier is still up the caller may have hung up
  // long ago, on a port whose driver never reports it: the sysop's one way
  // to tell (the error log).
  if (door.port != nullptr && door.port->HasModem() && door.port->CarrierDetect())
    AppendErrorLog(std::string("Note: no key for ") + kIdleLimitText + " minutes from the caller on " +
                   door.visit.portNameAtStart + " (line '" + door.visit.portLine +
                   "') while its carrier was up; if callers who hung up end so, the port's driver does not "
                   "report the loss of carrier" + OnDateAtTime());
  SaveVisit(door);
  ClosePort(door);
  BlankStatusRows(door);
  EndProgram(door);
}

// The next moment, in seconds since midnight, at which a check of the input
// loop could come out differently: the minutes left change, a warning or the
// limit falls due, or the idle deadline passes.
std::int32_t NextCheckSeconds(const Door& door, std::int32_t now) {
  const std::int32_t left = door.visit.visitEnd - now;
  std::int32_t next = door.con.idleDeadline + 1;
  if (!door.con.timeFrozen) {
    if (left > 0) next = std::min(next, now + left % 60 + 1);
    if (left >= kWarningSeconds) next = std::min(next, now + left - kWarningSeconds + 1);
    next = std::min(next, now + std::max(left + 1, 1));
  }
  next = std::min(next, kDaySeconds);  // midnight: the readings start again at 0
  return std::max(next, now + 1);
}

// Sleeps until a key or a caller's byte arrives or the next check is due.
void WaitForInput(Door& door) {
  const std::int32_t now = door.con.lastSeconds;
  const std::int64_t now_ms = host::NowMs();
  const std::int64_t second_start = now_ms - ((now_ms % 1000) + 1000) % 1000;
  host::WaitUntil(second_start + static_cast<std::int64_t>(NextCheckSeconds(door, now) - now) * 1000);
}

// The one way keys come in: the sysop's first, then the caller's.
std::string TakeKey(Door& door) {
  std::string key = host::keyboard::ReadKey();
  if (!key.empty() && HandleLocalKey(door, key)) key.clear();
  if (key.empty()) {
    key = TakeCallerKey(door);
    if (!key.empty()) door.facts.waitingSinceMs = host::NowMs();  // the caller is there
  }
  return key;
}

}  // namespace

std::string CallerLastLine(const Door& door) {
  std::string page = door.visit.pageLength;
  page.erase(std::remove(page.begin(), page.end(), ' '), page.end());
  return door.con.escPrefix + "[" + page + ";1H";
}

std::int32_t ReadSeconds(Door& door) {
  const std::int32_t now = host::SecondsSinceMidnight();
  auto& last = door.con.lastSeconds;
  // Past midnight the readings start again at 0: move the deadlines with them.
  if (last >= 0 && now < last && last - now > kDaySeconds / 2) {
    door.visit.visitEnd -= kDaySeconds;
    door.con.idleDeadline -= kDaySeconds;
  }
  last = now;
  return now;
}

std::int32_t MinutesLeft(Door& door) { return (door.visit.visitEnd - ReadSeconds(door)) / 60; }

void GetInput(Door& door) {
  auto& con = door.con;
  con.noLineEnd = 1;
  PrintLine(door);
  if (door.visit.localScreenOn) pc::CursorOn();
  con.inputText.clear();
  con.keyRefused = false;
  con.lineCount = 0;
  con.idleDeadline = ReadSeconds(door) + kIdleLimitSeconds;
  door.facts.waitingSinceMs = host::NowMs();
  for (;;) {
    CheckTime(door);
    pc::ReleaseTimeSlice();
    if (con.lastSeconds > con.idleDeadline) IdleExit(door);
    CheckCarrier(door);
    const std::string key = TakeKey(door);
    if (key.empty()) {
      WaitForInput(door);
      continue;
    }
    // A lone LF comes through only as the first thing the caller sent: here,
    // where the caller was asked to type, it is the Enter key.
    if (key == "\r" || key == "\n") break;
    const std::uint8_t attribute = LocalAttribute(door, con.outColor);
    if (key == "\b" || key == "\a") {
      if (con.inputText.empty()) continue;
      con.inputText.pop_back();
      EraseCharacter(door, attribute);
      continue;
    }
    // Control characters, extended keys ("\0" and a scan code) and the keys
    // a terminal sends as sequences (ESC first).
    if (static_cast<unsigned char>(key[0]) < ' ') continue;
    if (con.allowedKeys.find(key[0]) == std::string::npos ||
        (con.maxInputLength != 0 && static_cast<int>(con.inputText.size()) >= con.maxInputLength)) {
      con.keyRefused = true;
      continue;
    }
    if (door.visit.localScreenOn) pc::WriteAtCursor(key, attribute, true);
    if (Remote(door)) SendRaw(door, key);
    if (con.inputText.size() < 255) con.inputText += key;
    con.noLineEnd = 1;
  }
  con.noLineEnd = 0;
  con.outText.clear();
  con.pendingPrefix.clear();
  con.maxInputLength = 0;
  if (door.visit.localScreenOn) pc::CursorOff();
  door.facts.waitingSinceMs = -1;
}

void WaitForAnyKey(Door& door, int seconds) {
  const std::int64_t deadline = host::NowMs() + std::int64_t{seconds} * 1000;
  for (;;) {
    const std::string key = TakeKey(door);
    // LF or NUL is the tail of the Enter that started the door (CR LF, CR
    // NUL), however late the BBS lets it through; it is no key pressed after
    // reading. Nor is a key of more than one byte (a function, cursor or
    // editing key), which no wait has a use for.
    if (key.size() == 1 && key != "\n" && key != std::string(1, '\0')) return;
    const bool lost = Remote(door) ? door.port == nullptr || !door.port->CarrierDetect()
                                   : host::HangupRequested();
    if (lost || host::NowMs() >= deadline) return;
    if (key.empty() && host::WaitUntil(deadline) == host::Woke::Hangup) return;
  }
}

void PressEnter(Door& door) {
  door.con.lineCount = 0;
  ViewOf(door).PressEnterPrompt(door);
  GetInput(door);
}

void MorePrompt(Door& door) {
  auto& con = door.con;
  if (con.nonStop != 0) {
    con.lineCount = 0;
    return;
  }
  con.outText.clear();
  con.lineCount = 0;
  ViewOf(door).MorePrompt(door);
  con.allowedKeys = con.noStopChoice ? "CcNn" : "CcNnSs";
  con.maxInputLength = 1;
  GetInput(door);
  const char answer = con.inputText.empty() ? '\0' : con.inputText.back();
  if (answer == 'N' || answer == 'n') con.nonStop = 1;
  if (answer == 'S' || answer == 's') {
    con.stopRequested = true;
    con.lineCount = 0;
  }
  const std::size_t prompt_length = (con.noStopChoice ? 33 : 40) + con.inputText.size();
  if (door.visit.localScreenOn) pc::WriteAtCursor(std::string(prompt_length, '\b'), 0, true);
  if (Remote(door)) ViewOf(door).MoreAnswered(door, prompt_length);
  con.lineCount = 0;
}

void CheckTime(Door& door) {
  auto& con = door.con;
  auto& visit = door.visit;
  const std::int32_t now = ReadSeconds(door);
  if (con.timeFrozen || con.leaving) return;
  const std::int32_t minutes = (visit.visitEnd - now) / 60;
  door.facts.minutesLeft = minutes;
  if (minutes != con.minutesShown && visit.localScreenOn) {
    con.minutesShown = minutes;
    const std::string padded = "   " + SignedNumberText(minutes);
    con.minutesText = padded.substr(padded.size() - 4);
    pc::WriteAt(con.minutesText, 24, 75, 0x70);
  }
  if (!(now > visit.visitEnd - kWarningSeconds)) return;
  if (now > visit.visitEnd) {
    con.leaving = true;
    ViewOf(door).BeforeTimeLimit(door);
    con.outColor = 12;
    ShowTimeMessage(door, "TIME LIMIT EXCEEDED!");
    SaveVisit(door);
    TimeLimitExit(door);
  }
  if (minutes == con.minutesWarned) return;
  con.minutesWarned = minutes;
  if (!Remote(door)) return;
  ViewOf(door).TimeWarning(door, minutes);
}

void ShowTimeMessage(Door& door, std::string_view message) {
  if (door.visit.localScreenOn)
    pc::WriteAtCursor(message, LocalAttribute(door, door.con.outColor), true);
  if (!Remote(door)) return;
  SendRaw(door, CallerClear(door));
  if (door.visit.localScreenOn) pc::ClearLocalScreen();
  SendRaw(door, std::string(message) + door.con.crText + door.con.lfText);
}

void TimeLimitExit(Door& door) {
  door.con.leaving = true;
  ClosePort(door);
  BlankStatusRows(door);
  EndProgram(door);
}

void CheckCarrier(Door& door) {
  auto& visit = door.visit;
  if (door.con.leaving) return;
  // Output that cannot leave fails as a send does, also while no send runs.
  if (visit.localMode == 0 && door.port != nullptr && door.port->SendTimedOut()) WriteFailure(door);
  // A local visit has no carrier, but the sysop's terminal can still go away.
  const bool lost = visit.localMode != 0
                        ? host::HangupRequested()
                        : (door.port == nullptr || !door.port->CarrierDetect());
  if (!lost) return;
  door.con.leaving = true;
  if (visit.localMode == 0 && door.port != nullptr && !door.port->ReachedCaller()) NoCallerOnLine(door);
  if (door.table.playerCount > 0) SaveVisit(door);
  if (visit.localScreenOn) {
    pc::ClearLocalScreen();
    pc::PlaceCursor(12, std::max(1, (51 - static_cast<int>(visit.bbsName.size())) / 2));
    pc::WriteAtCursor("Carrier Dropped - Returning to " + visit.bbsName, door.con.monoLocal ? 7 : 12,
                      false);
  }
  ClosePort(door);
  if (visit.localScreenOn) pc::PlaceCursor(23, 1);
  EndProgram(door);
}
