// console/door.h: the state of one run of the game. One Door owns the visit
// record, the console state, the score records and the visit's values; every
// routine of the game works on its named fields.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/records.h"
#include "common/version.h"
#include "console/port.h"
#include "host/watch/watch.h"
#include "pc/pc.h"

constexpr int kDropFileLines = 80;
// The most minutes a visit is granted, whatever the BBS gives (32767 and
// more for a sysop's "unlimited" time): the status bar shows four digits,
// and days of play are more than any visit needs.
constexpr std::int32_t kMostMinutesLeft = 9999;

struct DoorVisit {
  std::string callerName;
  std::string bbsName;
  std::string minutesLeft;
  std::string connectSpeed;
  std::string callMode;
  std::string comPortName;
  std::string graphics;
  std::string pageLength = "23";
  std::int16_t nodeNumber = 0;
  std::array<std::string, kDropFileLines + 1> dropFileLines{};  // 1..80
  int localMode = 0;
  int localScreenOn = 0;
  std::int32_t visitEnd = 0;
  bool portOpen = false;
  std::string configFilePath, dropFilePath;  // as the command line spelt them
  std::string formFeed = "\f";
  std::string errorText;
  std::string portNameAtStart;  // for the write-error message
  std::string portLine;         // the line behind the port (stdio, socket:N, a device)

  // From the configuration record.
  std::string ansiBulletinPath, asciiBulletinPath;
  std::uint16_t com3Base = 0, com3Irq = 0, com4Base = 0, com4Irq = 0;

  // Kept by start-up for the local screen.
  pc::CursorState startCursor;
  int adapterClass = 0;
};

// How long the rest of an escape sequence cut between two reads is waited
// for (console.h, TakeCallerKey).
inline constexpr std::int64_t kEscapeTimeMs = 100;

struct ConsoleState {
  std::string outText;
  std::int16_t outColor = 7;
  int noLineEnd = 0;
  std::string pendingPrefix;
  std::int16_t lastColor = 0;
  std::int16_t lineCount = 0;
  std::string sendText;
  bool ansiMode = false;
  std::string escPrefix;
  std::array<std::string, 16> colorTable{};  // 1..15
  bool monoLocal = false;
  std::string crText = "\r", lfText = "\n", eraseSequence = "\b \b";

  std::string inputText;
  std::string allowedKeys;
  std::int16_t maxInputLength = 0;
  std::int32_t idleDeadline = 0;
  int nonStop = 0;
  bool noStopChoice = false;
  bool stopRequested = false;
  std::int32_t minutesShown = -2147483647;  // nothing drawn yet
  std::string minutesText;
  std::int32_t minutesWarned = 0;
  std::int32_t lastSeconds = -1;  // last clock reading, to notice midnight

  // The caller's keys as they come off the line (console/keys.cpp).
  struct CallerKeys {
    // How long the rest of a cut sequence is waited for after each of its
    // bytes: kEscapeTimeMs, or the sysop's setting for a line that stutters.
    std::int64_t escapeTimeMs = kEscapeTimeMs;
    std::string bytes;                // read, not yet a whole key
    std::int64_t restDeadlineMs = 0;  // until when the rest of a cut sequence is waited for
    bool pasting = false;             // inside a bracketed paste
    std::int64_t quietSinceMs = -1;   // a paste's line found empty since then; -1 while bytes come
    bool pasteMarksOn = false;        // the caller's terminal was asked to bracket pastes
  } callerKeys;

  bool redrawNeeded = false;
  bool leaving = false;     // a way out is under way: no further exits start
  bool timeFrozen = false;  // chat: the caller's clock stands still
};

struct Door {
  DoorVisit visit;
  ConsoleState con;
  // Next to the console state: every pass of the input loop reads them.
  CallerPort* port = nullptr;  // the caller's line; none in local mode
  // What jpwatch's list shows of the visit, set where it changes; the watch
  // socket reads it from start-up to the end of the run.
  host::watch::VisitFacts facts;

  ScoreHeader header;
  PlayerTable table;
  VisitValues game;
  std::string todayText;
  std::int32_t todayNumber = 0;

  std::string currentFileName;
  // Who held the lock of the last sharing conflict, where the system can
  // tell ("4242 of user bbs2"); the locked line names it.
  std::string lockHolder;

  // Saves the visit (the scores subsystem fills it in); the idle, time-limit
  // and carrier exits and a failed write call it.
  std::function<void(Door&)> saveScores;
};

// Thrown by every way out of a visit; main catches it and returns 0 after
// the destructors have closed files, the port and the terminal.
struct DoorExit {};
