// host/wait.h: sleeping until something happens. The program never spins: a
// wait pushes out pending output, then blocks in one system call until a
// watched input arrives, its deadline passes or a hang-up comes. The list of
// wake sources is one for both systems (host/wake_sources.cpp); each system's
// half only waits on it.
//
// Pacing:
//
// The animations' waits are where a line with no modem paces its caller. Each step of the lever,
// each reel frame and each flash ends in the modem-caller wait (`DelayTicks(0)`), which is
// `host::PaceStep`: on `stdio` and `socket:N` lines with `JACKPOTR_PACE` on (9600 bps unless set)
// the step leaves as one write and the program sleeps in poll() as long as a modem of that speed
// would take to send the step's bytes (10 bits a byte), still reading the caller's bytes and ending
// the sleep at a hang-up or a dead line. That sleep, and the clock-tick delays of a win's flash
// (`SleepUntil`), also serve the wake sources that are served while the program is held
// (`WakeSource::ServedWhileHeld`): the watch socket and its watchers, which only answer from what
// they have and queue keys. A serial device paces itself through its modem, so there the wait is
// nothing unless the sysop sets `JACKPOTR_PACE` (a virtual COM port or a telnet-to-COM bridge has
// no real speed); pacing off makes it nothing too: no flush, so the whole animation leaves in one
// write as a modem caller always got it. Screens, menus and text never wait.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

namespace host {

constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

// What a wait watches, as the system names it: a file descriptor on POSIX
// systems, a waitable HANDLE (console input, an event standing for a socket,
// a pipe or a serial port) on Windows. kNoHandle: nothing to watch.
using WaitHandle = std::intptr_t;
constexpr WaitHandle kNoHandle = -1;

// Something outside the program that can wake a wait (the keyboard, a caller's
// channel) or that holds output to push out before the program sleeps.
class WakeSource {
 public:
  virtual ~WakeSource() = default;
  virtual WaitHandle Handle() const { return kNoHandle; }  // watched for input
  virtual bool HasPending() const { return false; }    // input buffered already
  virtual void Flush() {}                              // called before every sleep
  virtual std::int64_t NextEventMs() const { return kNoDeadline; }  // e.g. a line poll

  // Pacing of animation steps, for a line with no modem to pace it. Paces:
  // whether the source holds the program after a step. HeldUntilMs: the
  // moment until which the output it flushed last keeps it busy (as a modem
  // would still be sending it), 0 for none. TakeWhileHeld: takes what Handle()
  // has into the source's own buffer while the program is held; false once
  // the source holds nothing any more (its line is gone).
  virtual bool Paces() const { return false; }
  virtual std::int64_t HeldUntilMs() const { return 0; }
  virtual bool TakeWhileHeld() { return true; }
  virtual bool WantsWrite() const { return false; }   // Handle() is also watched for room to write
  // Served also while the program is held by an animation step or a clock-tick
  // delay: its OnReady then runs in the middle of the game's work, so it may
  // only answer from what it has and queue keys (the watch socket does).
  virtual bool ServedWhileHeld() const { return false; }
  // A wait found Handle() ready; may add or remove sources (itself too).
  virtual void OnReady() {}
  // Before OnReady or TakeWhileHeld: Handle() showed input and nothing else
  // (no hang-up, no error, no end of the peer's sending), so a read that gets
  // less than it asks for has emptied it.
  virtual void SawInputOnly() {}
  // A wait watched Handle() until its end and found nothing to read.
  virtual void SawNoInput() {}
};

void AddWakeSource(WakeSource* source);
void RemoveWakeSource(WakeSource* source);

enum class Woke { Input, Deadline, Hangup };

// Blocks until input is there, deadline_ms (NowMs scale) has passed or a
// hang-up signal arrived. Under the virtual clock, a wait with nothing to
// wake it moves the clock to its deadline instead of sleeping.
Woke WaitUntil(std::int64_t deadline_ms);

// Blocks until handle (kNoHandle: none) has input, deadline_ms has passed or
// a hang-up arrived, whatever else is buffered. Under the virtual clock it
// looks once, then moves the clock to the deadline.
Woke WaitForHandle(WaitHandle handle, std::int64_t deadline_ms);

// Waits up to timeout_ms (real time, whatever the clock) for handle to take
// output; false when it takes none.
bool WaitWritable(WaitHandle handle, int timeout_ms);
// Waits up to timeout_ms (real time; 0: only looks) for any of handles to
// have input; false when none has.
bool WaitReadable(const std::vector<WaitHandle>& handles, int timeout_ms);

// Sleeps until deadline_ms whatever input arrives (clock-tick delays), serving
// only the sources that are served while held; false when a hang-up signal cut
// it short.
bool SleepUntil(std::int64_t deadline_ms);

// Pushes out every source's pending output without sleeping.
void FlushAll();

// The end of one step of an animation. When a line paces its caller, the
// step leaves now and the program sleeps as long as the line says, still
// taking the caller's bytes and ending the sleep at a hang-up or when the
// line goes away, and serving the sources that are served while held. With no
// pacing line it does nothing, not even a flush, so the whole animation leaves
// in one burst.
void PaceStep();

// A hang-up sets a flag that the carrier check reads and wakes the wait; the
// handler only records it. On POSIX systems it is SIGHUP or SIGTERM, and
// SIGPIPE and SIGXFSZ are ignored, so a write to a closed line or past the
// file-size limit fails instead of killing us. On Windows it is the console
// closing, a log-off or shut-down, or Ctrl-Break.
void InstallHangupHandler();
bool HangupRequested();
// Acts as if a hang-up signal had come (the program's terminal went away).
void RaiseHangup();
void RequestHangupForTest();

}  // namespace host
