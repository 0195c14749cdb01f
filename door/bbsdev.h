// door/bbsdev.h: BBSDEV.DRP, the drop file a BBS names in the environment
// (BBSDEV_DRP, an absolute path) rather than on the command line: 19 lines of
// UTF-8, every one checked. A file that breaks the format ends the visit with
// an error line that names the line and what is wrong.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/door.h"
#include "door/dropfiles.h"
#include "host/line/charset.h"

// The environment variable that names the file.
constexpr const char* kBbsDevVariable = "BBSDEV_DRP";

// The lines of the file, numbered as it numbers them.
enum BbsDevLine : int {
  kBbsDevVersion = 1,
  kBbsDevCommType,
  kBbsDevCommNumber,
  kBbsDevAlias,
  kBbsDevUserKey,
  kBbsDevWidth,
  kBbsDevHeight,
  kBbsDevAnsi,
  kBbsDevRip,
  kBbsDevCterm,
  kBbsDevLogoff,
  kBbsDevEncoding,
  kBbsDevLanguage,
  kBbsDevSoftware,
  kBbsDevBoardName,
  kBbsDevSysop,
  kBbsDevAccess,
  kBbsDevNode,
  kBbsDevLocalDisplay,
};
constexpr int kBbsDevLines = 19;

// What the file gives beyond the fields every drop file fills.
struct BbsDevResult {
  // recognised, channel (the line of lines 2 and 3; none for local), and
  // errorText, which names the line and what is wrong.
  DropFileResult drop;
  std::optional<host::Charset> charset;  // from line 12
  std::string boardName;  // line 15 in CP437: the board's name where the configuration has none
  std::int64_t secondsLeft = 0;  // until the logoff time of line 11, as the visit starts
  bool unlimited = false;        // line 11 is empty: no limit but the game's own
  // Line 12 names a charset other than CP437 or UTF-8: the visit is played in
  // CP437, and this line (without the date) goes to the error log.
  std::string encodingNote;
};

// Fills the visit from the file's bytes, as of utc_now_ms (line 11 is UTC).
// path is what the error texts name; it becomes visit.dropFilePath, and the
// first 19 lines stand in visit.dropFileLines as the file has them (UTF-8).
// The caller's name and the board's are turned into CP437 (a character CP437
// lacks becomes '?'), and the name is proper-cased as in every format, so a
// caller keeps one record whichever file the board writes.
BbsDevResult ParseBbsDev(std::string_view bytes, const std::string& path, std::int64_t utc_now_ms,
                         DoorVisit& visit);

// Reads the file path names, found as every drop file is (without regard to
// case; a regular file, through a link only when it is our user's or
// root's), and parses it at host::UtcNowMs(). A file that cannot be read for
// another reason throws host::DosError like any other file failure.
BbsDevResult ReadBbsDev(const std::string& path, DoorVisit& visit);
// The same for the file BBSDEV_DRP names, which must be an absolute path.
BbsDevResult ReadBbsDevOfVariable(const std::string& path, DoorVisit& visit);
