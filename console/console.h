// console/console.h: how the game talks to the caller and the local screen:
// output in three display modes, input with paging and the time, idle and
// carrier watch, the sysop's status bar and keys, the error trap and the
// ways out of a visit. The routines work on the named fields of the Door.
//
// Time and waiting, keys:
//
// Local time is the system clock plus the zone's offset, which the clock looks up at most once a minute
// (a zone changes its offset only at the start of a minute): the console reads the clock at every
// line.
//
// `GetInput` keeps every check of every pass (time, idle, carrier, local keys, the caller's bytes),
// but a pass that finds no key sleeps until input arrives or the next moment at which a check could
// come out differently: the next change of the minutes left, the warning threshold, the time limit,
// the idle deadline, or midnight. An idle caller costs about one wake-up a minute. Output collects
// in the channel and leaves in one write when the program next waits.
//
// Keys come in one way, `TakeKey` (console/input.cpp): the sysop's first, then the caller's through
// `TakeCallerKey` (console/keys.cpp), which chat uses too. The line below the serial driver stays
// byte-transparent (apart from folding each kind of Enter into CR): it is the console that takes a
// terminal's cursor, editing and function keys whole, each escape sequence one key whose text
// begins with ESC, so no prompt has a use for it. A sequence cut between two reads is waited for in
// `host::WaitUntil`, 100 ms after each of its bytes (a terminal multiplexer's escape time;
// `JACKPOTR_ESCAPE_TIME`), so an idle line costs nothing more; the sysop's key during that wait is
// taken first and the wait goes on. DEL is a backspace; a bracketed paste types, but only ENTER
// answers (an ANSI caller's terminal is asked to bracket pastes for the visit). An LF that is the
// first thing the caller sends once the game has spoken reaches the console as LF: a prompt takes
// it as ENTER, the once-a-day wait as the late rest of the Enter that started the door.
//
// Midnight:
//
// Times of day are seconds since midnight as the game always counted them; when a reading drops by
// more than half a day the clock has passed midnight and `visitEnd` and `idleDeadline` move back by
// 86400 with it, so both limits still end a visit that crosses midnight.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/door.h"

// ---- Output to caller and local screen ----
void PrintLine(Door& door);
void SelectColor(Door& door);
void SendToCaller(Door& door);
void SetColorMode(Door& door);
void SetMonoAnsiMode(Door& door);
void SetTextMode(Door& door);
// The clear-screen steps: caller's screen, local screen, status bar, line count.
// The caller's cursor goes to row 1, column 1 with the clear, unless
// homeCursor is false because the next thing sent places it anyway.
void ClearScreen(Door& door, bool homeCursor = true);

// Shorthands for "set outText and outColor, then PrintLine".
void Print(Door& door, std::string_view text, int color);       // with a line end
void PrintPiece(Door& door, std::string_view text, int color);  // without
void PrintEmptyLine(Door& door);
// Raw bytes to the caller alone (sendText, SendToCaller).
void SendRaw(Door& door, std::string_view bytes);
// Takes back one character on both screens.
void EraseCharacter(Door& door, std::uint8_t local_attribute);
// The attribute local output uses for a colour number.
std::uint8_t LocalAttribute(const Door& door, int color);
// ANSI cursor positioning of caller and local screen (rows and columns from 1).
void MoveTo(Door& door, int row, int column);

// ---- Keys ----
// The caller's next key, "" when none has come whole. A key a terminal sends
// as an escape sequence (cursor, editing and function keys: ESC [ ... final
// byte, ESC O and one byte, the Linux console's ESC [ [ and one byte) is one
// key, its whole sequence as its text, which begins with ESC: no prompt has a
// use for it. A sequence cut between two reads is waited for (kEscapeTimeMs
// after each of its bytes, or the sysop's setting) without spinning, and
// while the sysop has a key waiting the wait goes on at the next call; a
// sequence whose rest never comes is dropped whole, ESC alone is the Escape
// key. DEL is a backspace. A
// bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~) types its characters; its line
// ends and other control characters are dropped, so only ENTER answers.
std::string TakeCallerKey(Door& door);
// Asks the caller's terminal to bracket what is pasted (ESC [ ? 2004 h), once
// the visit is remote and in an ANSI mode; a text-only caller gets no
// sequence. Every way out asks it to stop before the line goes back to the
// BBS (console/leaving.h).
void AskForPasteMarks(Door& door);

// ---- Input, paging and time limits ----
void GetInput(Door& door);
void PressEnter(Door& door);
// Waits for any character key of the caller or the sysop, at most seconds;
// the LF or NUL that ends the Enter which started the door is not one, nor is
// a key no prompt has a use for (a function, cursor or editing key). A lost
// carrier or a hang-up ends the wait at once; it starts no way out itself.
void WaitForAnyKey(Door& door, int seconds);
void MorePrompt(Door& door);
void CheckTime(Door& door);
void CheckCarrier(Door& door);
void ShowTimeMessage(Door& door, std::string_view message);
[[noreturn]] void TimeLimitExit(Door& door);
// Seconds since midnight of the clock now, with visitEnd and idleDeadline
// moved back a day when the clock has passed midnight since the last reading.
std::int32_t ReadSeconds(Door& door);
// Seconds the caller has left (may be negative).
std::int32_t MinutesLeft(Door& door);

// ---- Status line and sysop keys ----
void DrawStatusLine(Door& door);
// Offers a local key to the sysop keys; true when it was consumed.
bool HandleLocalKey(Door& door, const std::string& key);
void AdjustTime(Door& door, std::int32_t seconds);
void SysopChat(Door& door);
void DosShell(Door& door);
[[noreturn]] void ForceReturn(Door& door);
void ScreenBackOn(Door& door);

// ---- Error trap, error log and closing ----
// The error trap for error number at location: returns when the bulletins are
// to be given up (a bad path); otherwise logs and ends the visit. A sharing
// conflict ends it with the locked line: the opening has waited for the other
// node already, as long as a queue of saves could take.
void ErrorTrap(Door& door, int number, int location);
[[noreturn]] void ErrorExit(Door& door);
// The same with a second log line after errorText, saying what lies behind it.
[[noreturn]] void ErrorExit(Door& door, const std::string& detail);
// The farewell of a visit that ends as it should: the port closed, the status
// rows blank, the local colour back to 7 on 0. It returns, and the caller
// returns up to main, which ends the program: no exception unwinds a normal
// way out (in a static program the first one sorts the whole unwind table,
// more work than the rest of a short visit).
void CloseDoor(Door& door);
// The caller's line ended before a byte reached it: nobody was there, so the
// visit is refused with a log line naming the line, and nothing is saved.
[[noreturn]] void NoCallerOnLine(Door& door);
// Appends one line to the error log "JackPotr.ERR", each control character
// in it (CR and LF too) shown as '?', so no text can end it early; never throws.
void AppendErrorLog(std::string_view line);
// " on MM-DD-YYYY at HH:MM:SS" of the clock now.
std::string OnDateAtTime();

// Guarded steps of the error trap.
enum GuardedStep : int {
  kStepLoadScores = 100,
  kStepRereadScores = 102,
  kStepWriteScores = 104,
  kStepAnsiBulletin = 106,
  kStepTextBulletin = 108,
  kStepWeeklyReset = 110,
};
enum class GuardResult { Done, Skipped };
// Runs one guarded step; a host::DosError inside it goes to the error trap,
// which skips the bulletins or ends the visit.
GuardResult Guarded(Door& door, int step, const std::string& file_name,
                    const std::function<void()>& step_body);
