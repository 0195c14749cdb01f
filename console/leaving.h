// console/leaving.h: the last steps that every way out of a visit shares.
// Internal to the console.
//
// How a visit ends:
//
// A visit that ends as it should (the goodbye after the game, Exit at the menu, the once-a-day
// refusal) returns: `CloseDoor` says goodbye and closes the port, and `MainFlow` and `RunJackpotr`
// return 0. Every other way out (time limit, idle limit, carrier loss, sysop return, error exit,
// error trap) runs its last steps and throws `DoorExit`; `RunJackpotr` catches it and returns 0.
// Either way destructors close files, the port and the terminal. The normal way out throws nothing
// because in a static program the first exception sorts the whole unwind table, which costs more
// than the rest of a short visit. The exits that save (idle, time limit, carrier loss, a failed
// write) call `door.saveScores` (SaveScores) through `SaveVisit`, whether or not the caller has
// spun yet: a visit that ends so counts as the day's play and grows the super jackpot, while the
// menu's Exit and the sysop's return save nothing. `con.leaving` stops a second exit from starting
// while one runs.
//
// A failed write to the caller saves the visit first, as a hang-up does, and logs the real line
// after the "ERROR: Writing to" line. Since output is buffered, a send that would have timed out is
// also noticed while the game waits for keys: output that has not moved for the driver's 720 ticks
// fails the same way (the carrier check asks the line). A line that ended before a byte reached it
// (a socket already closed, /dev/null) had nobody on it: the visit is refused with a log line
// naming the line and nothing is saved.
//
// Failures of files and devices are `host::DosError` exceptions carrying the DOS error number; a
// guarded step is written once as `Guarded(door, step, fileName, body)`, which hands a failure to
// `ErrorTrap` (end with the locked line when a sharing conflict outlasted the wait, skip the
// bulletins on a bad path, or log and end).
#pragma once
#include <string>

#include "console/door.h"

inline bool Remote(const Door& door) { return door.visit.localMode == 0; }
// The sequence that puts the caller's cursor on column 1 of their last line.
std::string CallerLastLine(const Door& door);
// What clears the caller's screen: in the ANSI modes ESC[2J and, since most
// terminals of today leave the cursor where it was, ESC[H unless home is
// false (the caller places the cursor at once); form feed in text mode,
// a line end in reader mode.
std::string CallerClear(const Door& door, bool home = true);
// A status row's worth of blanks.
inline const std::string kBlankRow(80, ' ');

// Runs the save hook, if start-up installed one (the once-a-day refusal
// takes it away).
void SaveVisit(Door& door);
// A write to the caller failed: the visit is saved when players are loaded,
// "ERROR: Writing to " and the port are logged with a line naming the real
// line after it, and the program ends.
[[noreturn]] void WriteFailure(Door& door);
// SerialClose on a remote visit, the terminal's paste marks off first.
void ClosePort(Door& door);
// Asks the caller's terminal to stop bracketing pastes, if it was asked to:
// straight to the port, since a way out is under way.
void StopPasteMarks(Door& door);
// Rows 24 and 25 blank in attribute 7 and the cursor on row 23 (local screen on).
void BlankStatusRows(Door& door);
// Local colour back to 7 on 0, then the program ends (exit code 0).
[[noreturn]] void EndProgram(Door& door);
