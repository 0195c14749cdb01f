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
  int node = 0;  // the server's number for this connection: the visit's node in jpwatch's list
};

// Plays one served visit in this process, to its end; returns the exit code.
int RunServedVisit(const ServedCaller& caller);
