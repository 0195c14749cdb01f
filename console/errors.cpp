// console/errors.cpp: the error trap, the error log and the ways a visit ends.
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "console/display.h"
#include "console/leaving.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/report.h"
#include "host/watch/watch.h"

namespace {

constexpr const char* kErrorLogName = "JackPotr.ERR";

bool IsGuardedStep(int location) {
  return location == kStepLoadScores || location == kStepRereadScores ||
         location == kStepWriteScores || location == kStepAnsiBulletin ||
         location == kStepTextBulletin || location == kStepWeeklyReset;
}

bool IsBulletinStep(int location) {
  return location == kStepAnsiBulletin || location == kStepTextBulletin;
}

// A number as the log writes it: its sign place, the digits, one blank.
std::string LogNumber(int number) { return SignedNumberText(number) + " "; }

[[noreturn]] void GeneralFailure(Door& door, int number, int location) {
  auto& con = door.con;
  con.leaving = true;
  AppendErrorLog(std::string(kProductName) + " ERROR" + LogNumber(number) + "at line" +
                           LogNumber(location) + "on " + host::DateText() + " at " + host::TimeText());
  const std::string message =
      "Error " + SignedNumberText(number) + " in line " + SignedNumberText(location);
  if (door.visit.localScreenOn) {
    pc::PlaceCursor(23, 1);
    pc::WriteAtCursor(message, con.monoLocal ? 7 : 12, false);
  }
  if (door.visit.portOpen) {
    SendRaw(door, std::string("Please notify SYSOP: Pgm failure in ") + kProductName + con.crText +
                      con.lfText);
    SendRaw(door, message + con.crText + con.lfText);
  }
  con.lineCount = 1;
  if (door.visit.portOpen) ViewOf(door).FailureClosing(door);
  ClosePort(door);
  if (door.visit.localScreenOn) pc::PlaceCursor(23, 1);
  EndProgram(door);
}

}  // namespace

std::string OnDateAtTime() { return " on " + host::DateText() + " at " + host::TimeText(); }

void AppendErrorLog(std::string_view line) {
  // Paths, names and lines of files from outside go into entries: a CR or LF
  // among them would end the entry and start a forged one, an escape would
  // act on the terminal of whoever reads the log.
  const std::string entry = WithoutControlCharacters(std::string(line));
  try {
    host::AppendLine(kErrorLogName, entry);
  } catch (const host::DosError& e) {
    // The log is the sysop's; when it cannot be written, say so where the
    // sysop can see it once the visit is over, never to the caller.
    host::ReportAtExit(std::string("jackpotr: cannot write the error log ") + kErrorLogName + " (" +
                       e.what() + "); the entry was: " + entry);
  }
}

void ErrorTrap(Door& door, int number, int location) {
  if (IsGuardedStep(location) && number == host::kPermissionDenied) {
    // The line as sysops' tools look for it; who holds the lock on a line of its own.
    door.visit.errorText = "ERROR: " + door.currentFileName + " (LOCKED by another process)" + OnDateAtTime();
    ErrorExit(door, door.lockHolder.empty() ? "" : "The lock is held by process " + door.lockHolder);
  }
  if (IsBulletinStep(location) &&
      (number == host::kPathFileAccessError || number == host::kPathNotFound)) {
    // The path as configured: the sysop finds the bad one at once.
    AppendErrorLog("Error: 'Path Not Found' writing bulletins to '" + door.currentFileName + "'" + OnDateAtTime());
    return;
  }
  GeneralFailure(door, number, location);
}

namespace {

// A link another user put at the name of a file to be replaced: one line
// that names it and its owner, and both files stay as they are. A bulletin
// given up so ends the bulletins as a bad path does; a score file that
// cannot be written ends the visit.
void RefuseLink(Door& door, int step, const host::LinkRefused& refused) {
  const std::string line = std::string("Error: ") + refused.what() + OnDateAtTime();
  if (IsBulletinStep(step)) {
    AppendErrorLog(line);
    return;
  }
  door.visit.errorText = line;
  ErrorExit(door);
}

}  // namespace

GuardResult Guarded(Door& door, int step, const std::string& file_name,
                    const std::function<void()>& step_body) {
  door.currentFileName = file_name;
  try {
    step_body();
    return GuardResult::Done;
  } catch (const host::LinkRefused& e) {
    RefuseLink(door, step, e);
    return GuardResult::Skipped;
  } catch (const host::DosError& e) {
    door.lockHolder = e.holder();
    ErrorTrap(door, e.number(), step);
    return GuardResult::Skipped;
  }
}

void ErrorExit(Door& door) { ErrorExit(door, ""); }

void ErrorExit(Door& door, const std::string& detail) {
  door.con.leaving = true;
  AppendErrorLog(door.visit.errorText);
  if (!detail.empty()) AppendErrorLog(detail);
  // A sysop whose log another node's user keeps from this one still sees it.
  host::watch::NoteRefusal(door.visit.errorText);
  pc::ClearLocalScreen();
  pc::WriteAtCursor(door.visit.errorText, 7, false);
  if (!detail.empty()) pc::WriteAtCursor(detail, 7, false);
  if (door.port != nullptr) {
    StopPasteMarks(door);
    door.port->Close();
  }
  EndProgram(door);
}

void CloseDoor(Door& door) {
  auto& con = door.con;
  con.lineCount = 1;
  ViewOf(door).Goodbye(door);
  con.leaving = true;
  ClosePort(door);
  BlankStatusRows(door);
  con.outColor = 7;
}

void NoCallerOnLine(Door& door) {
  auto& visit = door.visit;
  visit.errorText = "Error: No caller on " + visit.portNameAtStart + " (line '" + visit.portLine +
                    "'): it ended before anything was sent" + OnDateAtTime();
  ErrorExit(door);
}

void WriteFailure(Door& door) {
  auto& visit = door.visit;
  door.con.leaving = true;
  // What was played is kept, as when the caller hangs up.
  if (door.table.playerCount > 0) SaveVisit(door);
  visit.errorText = "ERROR: Writing to " + visit.portNameAtStart + OnDateAtTime();
  std::string detail = "Error: " + visit.portNameAtStart;
  if (!visit.portLine.empty()) detail += " is the line '" + visit.portLine + "', which";
  ErrorExit(door, detail + " took nothing sent for 40 seconds" + OnDateAtTime());
}

void SaveVisit(Door& door) {
  if (door.saveScores) door.saveScores(door);
}

void ClosePort(Door& door) {
  if (door.visit.localMode != 0 || door.port == nullptr) return;
  StopPasteMarks(door);
  door.port->Close();
}

void BlankStatusRows(Door& door) {
  if (!door.visit.localScreenOn) return;
  pc::WriteAt(kBlankRow, 24, 1, 7);
  pc::WriteAt(kBlankRow, 25, 1, 7);
  pc::PlaceCursor(23, 1);
}

void EndProgram(Door& door) {
  door.con.outColor = 7;
  throw DoorExit{};
}
