// host/settings.h: what the sysop sets for the door in its environment, read
// once at start (SettingsFromEnvironment) into typed values that start-up
// hands down to each part that needs one. Nothing else reads the environment
// for the door; a door server's visit takes its line, charset, pace and time
// from the board instead and never looks at `line`.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/line/charset.h"
#include "host/line/line_choice.h"

namespace host {

// The caller's line as the sysop sets it for a BBS's visits.
struct LineSettings {
  // JACKPOTR_COM1 to JACKPOTR_COM4, then JACKPOTR_CHANNEL for any port (an
  // empty one counts as unset), each with the variable it came from.
  std::array<std::optional<SysopsLine>, 4> comPorts;
  std::optional<SysopsLine> channel;
  // JACKPOTR_CHARSET (cp437, utf8, auto) and JACKPOTR_PACE (bits per second;
  // 0 or off for none).
  std::optional<Charset> charset;
  std::optional<int> paceBps;
  // A value that is not understood, as written: the default holds, and the
  // visit logs it.
  std::string charsetNotUnderstood, paceNotUnderstood;
};

struct Settings {
  LineSettings line;
  std::string bbsDevDropFile;  // BBSDEV_DRP: the BBSDEV.DRP a command line without a drop file means
  std::string console;         // JACKPOTR_CONSOLE: the local screen's device on a caller's visit
  std::string watchDirectory;  // JACKPOTR_WATCH_DIR; empty: nodes/ in the working directory
  // JACKPOTR_ESCAPE_TIME: how long the rest of a cut escape sequence is
  // waited for, for a line that stutters (at most 10 seconds); unset or not
  // a number of milliseconds: the console's own.
  std::optional<std::int64_t> escapeTimeMs;
  // JACKPOTR_CLOCK (a local time to start from), else FAKETIME as faketime
  // reads it: the clock of tests and of a sysop's trial run.
  std::string clock;
  std::optional<std::string> faketime;
};

Settings SettingsFromEnvironment();

}  // namespace host
