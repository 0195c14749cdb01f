// door/served.h: a caller a door server hands to the game. The server's
// visit process has read the rlogin hello, answered it and found the board;
// what the board's settings say stands where a BBS's environment would.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "host/line/charset.h"

struct ServedCaller {
  std::intptr_t socket = -1;  // connected, the hello and its answer already past
  std::string boardTag;       // as in the hello's brackets: "NBBS" of "[NBBS]Rick"
  std::string boardName;      // the board's name in the server's settings
  std::string alias;          // the caller's alias after the tag
  std::string terminal;       // the hello's terminal type without its speed: "ansi-bbs"
  std::uint32_t speed = 0;    // the hello's speed after the slash; 0 when none
  std::optional<host::Charset> charset;  // the board's setting; unset: as for any telnet caller
  std::optional<int> paceBps;            // the board's setting; 0 is off; unset: the default
  std::int32_t secondsGranted = 0;       // the board's time a visit
  bool reader = false;                   // the board's: every caller in reader mode
  std::string configFilePath;            // the server's configuration (the bulletins); empty: none
  std::int16_t node = 0;                 // unique among the server's visits at once: the watch socket's name
};

// Plays one served visit in this process, to its end, as a telnet caller's
// visit is played; returns the exit code, always 0. The caller's line, its
// charset and pace and the visit's time are the board's: no setting of the
// environment changes them.
int RunServedVisit(const ServedCaller& caller);

// The name a served caller plays and is stored under: the board's tag in
// brackets, then the alias proper-cased as a drop file's name is ("[NBBS]Rick"),
// so the callers of two boards are two players even with one alias.
std::string ServedPlayerName(const std::string& boardTag, const std::string& alias);
