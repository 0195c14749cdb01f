// host/win32/wait.cpp: waiting in one WaitForMultipleObjects over the wake
// sources' handles and the hang-up event; the console's control handler.
//
// Never spins. The hang-up is the console's control handler: closing the console, a log-off or
// shut-down (the handler holds Windows off while the visit saves and ends) or Ctrl-Break.
#include "host/wait.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "host/clock.h"
#include "host/wake_sources.h"

namespace host {
namespace {

const std::vector<WakeSource*>& sources() { return wake_sources::All(); }

std::atomic<bool> g_hangup{false};
// Manual reset: once the caller is gone every later wait ends at once too.
HANDLE HangupEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void RecordHangup() {
  g_hangup = true;
  SetEvent(HangupEvent());
}

BOOL WINAPI OnControl(DWORD kind) {
  switch (kind) {
    case CTRL_BREAK_EVENT:
      RecordHangup();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Windows ends the process as soon as this returns: the main thread
      // gets the time the system allows to save the visit and leave, and its
      // exit ends this thread with the rest.
      RecordHangup();
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;  // Ctrl-C outside the local screen: as Windows does
  }
}

DWORD TimeoutUntil(std::int64_t wake_at) {
  if (wake_at == kNoDeadline) return INFINITE;
  const std::int64_t left = wake_at - NowMs();
  if (left <= 0) return 0;
  return static_cast<DWORD>(std::min<std::int64_t>(left, 24 * 3600 * 1000));
}

bool Signalled(HANDLE handle) { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }

// The handles to wait on: the sources' own, then the hang-up event last.
// WaitForMultipleObjects takes 64, each once; a visit has a handful, and two
// sources may watch one handle (the console for the local keys and the line).
struct WaitSet {
  std::uint64_t listedAt = wake_sources::Changes();
  std::vector<HANDLE> handles;
  std::vector<WakeSource*> owners;
  std::vector<HANDLE> ownHandles;  // each owner's

  void AddHandle(HANDLE handle) {
    if (std::find(handles.begin(), handles.end(), handle) == handles.end() &&
        handles.size() + 1 < MAXIMUM_WAIT_OBJECTS)
      handles.push_back(handle);
  }
  void Add(WakeSource* source) {
    const WaitHandle handle = source->Handle();
    if (handle == kNoHandle) return;
    AddHandle(reinterpret_cast<HANDLE>(handle));
    owners.push_back(source);
    ownHandles.push_back(reinterpret_cast<HANDLE>(handle));
  }
  // WAIT_OBJECT_0 + i, WAIT_TIMEOUT, or WAIT_FAILED. A handle that cannot be
  // waited on (closed under us) must not turn the wait into a spin: the wait
  // then watches only the hang-up and the deadline.
  DWORD Wait(DWORD timeout) {
    handles.push_back(HangupEvent());
    DWORD r = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
    handles.pop_back();
    if (r == WAIT_FAILED) {
      r = WaitForSingleObject(HangupEvent(), timeout);
      if (r == WAIT_OBJECT_0) r = WAIT_OBJECT_0 + static_cast<DWORD>(handles.size());
    }
    return r;
  }
  bool IsSource(DWORD r) const { return r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + handles.size(); }
  // The wait names only the first handle that is set; each is told.
  void TellReady() {
    for (std::size_t i = 0; i < owners.size(); ++i)
      if (Signalled(ownHandles[i]) && wake_sources::StillRegistered(owners[i], listedAt)) owners[i]->OnReady();
  }
};

}  // namespace

Woke WaitUntil(std::int64_t deadline_ms) {
  FlushAll();
  if (g_hangup) return Woke::Hangup;
  if (wake_sources::AnyPending()) return Woke::Input;
  const std::int64_t wake_at = wake_sources::EarliestEvent(deadline_ms);
  WaitSet set;
  for (auto* s : sources()) set.Add(s);

  if (clock::IsVirtual()) {
    // Nothing real to wait for: look once, then jump to the deadline.
    const DWORD r = set.Wait(0);
    if (g_hangup) return Woke::Hangup;
    if (set.IsSource(r)) {
      set.TellReady();
      return Woke::Input;
    }
    if (wake_at != kNoDeadline && wake_at > NowMs()) clock::Advance(wake_at - NowMs());
    return Woke::Deadline;
  }
  for (;;) {
    if (wake_at != kNoDeadline && NowMs() >= wake_at) return Woke::Deadline;
    const DWORD r = set.Wait(TimeoutUntil(wake_at));
    if (g_hangup) return Woke::Hangup;
    if (set.IsSource(r)) {
      set.TellReady();
      return Woke::Input;
    }
    if (r == WAIT_TIMEOUT && NowMs() >= wake_at) return Woke::Deadline;
    // Woke early by the clock's rounding: wait the rest.
  }
}

bool SleepUntil(std::int64_t deadline_ms) {
  FlushAll();
  if (clock::IsVirtual()) {
    if (deadline_ms > NowMs()) clock::Advance(deadline_ms - NowMs());
    return !g_hangup;
  }
  while (!g_hangup) {
    if (NowMs() >= deadline_ms) return true;
    WaitForSingleObject(HangupEvent(), TimeoutUntil(deadline_ms));
  }
  return false;
}

Woke WaitForHandle(WaitHandle handle, std::int64_t deadline_ms) {
  FlushAll();
  std::vector<HANDLE> handles;
  if (handle != kNoHandle) handles.push_back(reinterpret_cast<HANDLE>(handle));
  handles.push_back(HangupEvent());
  const DWORD count = static_cast<DWORD>(handles.size());
  while (!g_hangup) {
    if (clock::IsVirtual()) {
      if (handle != kNoHandle && Signalled(handles[0])) return Woke::Input;
      if (deadline_ms > NowMs()) clock::Advance(deadline_ms - NowMs());
      return Woke::Deadline;
    }
    if (NowMs() >= deadline_ms) return Woke::Deadline;
    const DWORD r = WaitForMultipleObjects(count, handles.data(), FALSE, TimeoutUntil(deadline_ms));
    if (handle != kNoHandle && r == WAIT_OBJECT_0) return Woke::Input;
    if (r == WAIT_FAILED) WaitForSingleObject(HangupEvent(), TimeoutUntil(deadline_ms));
  }
  return Woke::Hangup;
}

// Windows has no source served while held (no watch socket).
void wake_sources::ServeWaiting() {}

bool wake_sources::WaitWhileHeld(const SmallList<WakeSource*>& holders, int timeout_ms,
                                 SmallList<WakeSource*>& watched, SmallList<WakeSource*>& ready) {
  WaitSet set;
  for (auto* s : holders) set.Add(s);
  const DWORD r = set.Wait(static_cast<DWORD>(std::max(timeout_ms, 0)));
  if (r == WAIT_FAILED) return false;
  for (auto* s : set.owners) watched.push_back(s);
  if (!set.IsSource(r)) return true;
  for (std::size_t i = 0; i < set.owners.size(); ++i)
    if (Signalled(set.ownHandles[i])) ready.push_back(set.owners[i]);
  return true;
}

void InstallHangupHandler() {
  HangupEvent();
  SetConsoleCtrlHandler(OnControl, TRUE);
}

bool HangupRequested() { return g_hangup; }

void RaiseHangup() { RecordHangup(); }

void RequestHangupForTest() { RaiseHangup(); }

// A socket takes output when select() says so; any other handle (an event a
// line sets while it has room) when it is set.
bool WaitWritable(WaitHandle handle, int timeout_ms) {
  const auto socket = static_cast<SOCKET>(handle);
  int type = 0;
  int size = sizeof type;
  if (getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket, &writable);
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    return select(0, nullptr, &writable, nullptr, &limit) > 0;
  }
  return WaitForSingleObject(reinterpret_cast<HANDLE>(handle), static_cast<DWORD>(std::max(timeout_ms, 0))) ==
         WAIT_OBJECT_0;
}

bool WaitReadable(const std::vector<WaitHandle>& handles, int timeout_ms) {
  WaitSet set;
  for (WaitHandle h : handles)
    if (h != kNoHandle) set.AddHandle(reinterpret_cast<HANDLE>(h));
  const DWORD r = set.Wait(static_cast<DWORD>(std::max(timeout_ms, 0)));
  return set.IsSource(r);
}

}  // namespace host
