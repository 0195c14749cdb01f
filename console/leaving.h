// console/leaving.h: the last steps that every way out of a visit shares.
// Internal to the console.
#pragma once
#include <string>

#include "console/door.h"

inline bool Remote(const Door& door) { return door.visit.localMode == 0; }
// The sequence that puts the caller's cursor on column 1 of their last line.
std::string CallerLastLine(const Door& door);
// What clears the caller's screen: in the ANSI modes ESC[2J and, since most
// terminals of today leave the cursor where it was, ESC[H unless home is
// false (the caller places the cursor at once); form feed in text mode.
inline std::string CallerClear(const Door& door, bool home = true) {
  if (!door.con.ansiMode) return door.visit.formFeed;
  return door.con.escPrefix + "[2J" + (home ? door.con.escPrefix + "[H" : "");
}
// A status row's worth of blanks.
inline const std::string kBlankRow(80, ' ');

// Runs the save hook, if start-up installed one, for a visit whose first
// spin has begun; an earlier end leaves no trace.
void SaveVisit(Door& door);
// A write to the caller failed: the visit is saved when players are loaded,
// "ERROR: Writing to " and the port are logged with a line naming the real
// line after it, and the program ends.
[[noreturn]] void WriteFailure(Door& door);
// SerialClose on a remote visit.
void ClosePort(Door& door);
// Rows 24 and 25 blank in attribute 7 and the cursor on row 23 (local screen on).
void BlankStatusRows(Door& door);
// Local colour back to 7 on 0, then the program ends (exit code 0).
[[noreturn]] void EndProgram(Door& door);
