// door/dropfiles.h: the readers of the file a BBS writes for each caller
// (PCBOARD.SYS, CALLINFO.BBS, DOOR.SYS, DORINFOn.DEF, SFDOORS.DAT and
// DOOR32.SYS). Each fills the same visit fields, so that nothing after
// start-up knows which BBS started the game.
#pragma once
#include <string>
#include <string_view>

#include "console/door.h"

// What reading the drop file tells start-up.
struct DropFileResult {
  bool recognised = false;  // a reader ran and filled the visit
  std::string errorText;    // empty on success, else the error exit's message
  // The caller's line a DOOR32.SYS names (host::LineOfDoor32Handle): a
  // socket or, on Windows, a COM port handle the BBS handed over, else
  // "stdio". Empty for the other formats, whose serial port name decides.
  std::string channel;
};

// Reads the file at visit.dropFilePath (in capitals; the name on disk may be
// in any case), chosen by the end of the path. On success it fills
// callerName, connectSpeed, callMode, comPortName, graphics, pageLength,
// minutesLeft, nodeNumber, localScreenOn and, for the text formats,
// dropFileLines. On a missing, unknown or unnamed file it changes nothing and
// returns the error text; a file that names no caller (nothing but blanks and
// control characters where the name belongs) returns an error text too. A file that exists but cannot be read throws
// host::DosError like any other file failure. Lines read "as a number" go
// through NumericPrefix (common/format.h). Every name field loses the blanks
// and NUL bytes at its ends, then each control character left in the name
// (0 to 31, 127) becomes '?'. A port written as a bare number is that COM port.
DropFileResult ReadDropFile(DoorVisit& visit);

// The reading without the file: fills the visit from the drop file's bytes,
// the format chosen by visit.dropFilePath as ReadDropFile chooses it.
DropFileResult ParseDropFile(std::string_view bytes, DoorVisit& visit);

// The format the path's end chooses ("PCBOARD.SYS", "CALLINFO.BBS",
// "DOOR.SYS", "DORINFOn.DEF", "SFDOORS.DAT", "DOOR32.SYS"); "" for none.
std::string DropFileFormatName(std::string_view path);
