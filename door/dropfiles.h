// door/dropfiles.h: the readers of the file a BBS writes for each caller
// (PCBOARD.SYS, CALLINFO.BBS, DOOR.SYS, DORINFOn.DEF, SFDOORS.DAT and
// DOOR32.SYS). Each fills the same visit fields, so that nothing after
// start-up knows which BBS started the game.
#pragma once
#include <string>
#include <string_view>

#include "console/door.h"
#include "host/line/line_choice.h"

// What reading the drop file tells start-up.
struct DropFileResult {
  bool recognised = false;  // a reader ran and filled the visit
  std::string errorText;    // empty on success, else the error exit's message
  // The caller's line a DOOR32.SYS names (host::LineOfDoor32Handle): a
  // socket or, on Windows, a COM port handle the BBS handed over, else
  // stdio. None for the other formats, whose serial port name decides.
  host::LineChoice channel;
};

// The longest caller name kept: a line of the caller's screen, and what the
// league carries. It only stops a name without bound, far past the names
// boards give (the screens show up to 41 characters, each list cutting a name
// to its column), so a caller finds the record that a release without this
// bound saved under the whole name.
constexpr std::size_t kMaxCallerName = 80;

// A caller's name as a drop file gives it, made fit to store and show: a TAB
// counts as a blank, blanks and NUL bytes at the ends are padding, at most
// kMaxCallerName characters are kept (a name without bound would fill the
// score file), and each control character left (0 to 31, 127) becomes '?'
// (an escape sequence would act on every later caller's scoreboard). Bytes
// from 128 up are letters of the PC character set and stay.
std::string CallerNameToKeep(std::string_view name);

// Reads the file at visit.dropFilePath (as the BBS spelt it; the name on disk
// may be in any case), chosen by the end of the path in any letter case. On
// success it fills callerName, connectSpeed, callMode, comPortName,
// graphics, pageLength, minutesLeft, nodeNumber, localScreenOn and, for the
// text formats, dropFileLines. On a missing, unknown or unnamed file it changes nothing and
// returns the error text; so it does when the name is no regular file (a
// FIFO, a device, a directory, another user's link: host::OpenRegularFileOrOwnLink),
// and for a file that names no caller (nothing but blanks and control
// characters where the name belongs). A file that exists but cannot be read
// throws host::DosError like any other file failure. Lines read "as a number"
// go through NumericPrefix (common/format.h). The name goes through
// CallerNameToKeep. A port written as a bare number is that COM port; a port
// text longer than a port name keeps its first four characters and "...", so
// that it names no port and the error log gets no more of the line.
DropFileResult ReadDropFile(DoorVisit& visit);

// The reading without the file: fills the visit from the drop file's bytes,
// the format chosen by visit.dropFilePath as ReadDropFile chooses it.
// (ReadDropFile hands over at most 80 lines, each cut to 1024 bytes.)
DropFileResult ParseDropFile(std::string_view bytes, DoorVisit& visit);

// A path that ends in BBSDEV.DRP (in any case): that format's reader is
// ReadBbsDev (door/bbsdev.h), not ReadDropFile.
bool IsBbsDevPath(std::string_view path);

// The format the path's end chooses ("PCBOARD.SYS", "CALLINFO.BBS",
// "DOOR.SYS", "DORINFOn.DEF", "SFDOORS.DAT", "DOOR32.SYS", "BBSDEV.DRP"); ""
// for none.
std::string DropFileFormatName(std::string_view path);
