// host/posix/wait.cpp: poll-based waiting over the wake sources, and the hang-up signal.
//
// `WaitUntil` flushes output and sleeps in poll() until input, a deadline or a hang-up signal;
// never spins. Under the virtual clock a wait with nothing to wake it moves the clock.
#include "host/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "host/clock.h"
#include "host/small_list.h"
#include "host/wake_sources.h"

namespace host {
namespace {

using wake_sources::StillRegistered;

const std::vector<WakeSource*>& sources() { return wake_sources::All(); }

volatile sig_atomic_t g_hangup = 0;
int g_signal_pipe[2] = {-1, -1};

void OnHangup(int) {
  const int saved_errno = errno;  // the interrupted code may be about to read it
  g_hangup = 1;
  if (g_signal_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

// What a source's descriptor is watched for to read: input, and where the
// system tells it apart, the peer's end of sending, which then shows apart
// from plain input.
#ifdef POLLRDHUP
constexpr short kReadEvents = POLLIN | POLLRDHUP;
#else
constexpr short kReadEvents = POLLIN;
#endif

// Input and nothing that a read would have to look for past it.
bool InputOnly(const pollfd& fd) { return (fd.revents & ~POLLOUT) == POLLIN; }

// Tells the sources whose descriptors poll() found ready.
void TellReady(const SmallList<WakeSource*>& polled, const SmallList<pollfd>& fds, std::uint64_t listed_at) {
  for (std::size_t i = 0; i < polled.size(); ++i) {
    if (fds[i].revents == 0 || !StillRegistered(polled[i], listed_at)) continue;
    if (InputOnly(fds[i])) polled[i]->SawInputOnly();
    polled[i]->OnReady();
  }
}

// Adds the descriptors of the sources served while the program is held.
void AddServed(SmallList<pollfd>& fds, SmallList<WakeSource*>& served) {
  for (auto* s : sources()) {
    if (!s->ServedWhileHeld()) continue;
    const WaitHandle handle = s->Handle();
    if (handle == kNoHandle) continue;
    fds.push_back({static_cast<int>(handle), static_cast<short>(kReadEvents | (s->WantsWrite() ? POLLOUT : 0)), 0});
    served.push_back(s);
  }
}

// Serves those of them that poll() found ready; first: where they begin in fds.
void ServeReady(const SmallList<WakeSource*>& served, const SmallList<pollfd>& fds, std::size_t first,
                std::uint64_t listed_at) {
  for (std::size_t i = 0; i < served.size(); ++i) {
    if (fds[first + i].revents == 0 || !StillRegistered(served[i], listed_at)) continue;
    served[i]->OnReady();
  }
}

}  // namespace

void wake_sources::ServeWaiting() {
  SmallList<pollfd> fds;
  SmallList<WakeSource*> served;
  const std::uint64_t listed_at = wake_sources::Changes();
  AddServed(fds, served);
  if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) ServeReady(served, fds, 0, listed_at);
}

Woke WaitUntil(std::int64_t deadline_ms) {
  FlushAll();
  if (g_hangup) return Woke::Hangup;
  if (wake_sources::AnyPending()) return Woke::Input;
  const std::int64_t wake_at = wake_sources::EarliestEvent(deadline_ms);

  SmallList<pollfd> fds;
  SmallList<WakeSource*> polled;
  const std::uint64_t listed_at = wake_sources::Changes();
  for (auto* s : sources()) {
    const WaitHandle handle = s->Handle();
    if (handle == kNoHandle) continue;
    fds.push_back({static_cast<int>(handle), static_cast<short>(kReadEvents | (s->WantsWrite() ? POLLOUT : 0)), 0});
    polled.push_back(s);
  }
  if (g_signal_pipe[0] >= 0) fds.push_back({g_signal_pipe[0], POLLIN, 0});

  if (clock::IsVirtual()) {
    // Nothing real to wait for: look once, then jump to the deadline.
    if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) {
      TellReady(polled, fds, listed_at);
      return Woke::Input;
    }
    if (wake_at != kNoDeadline && wake_at > NowMs()) clock::Advance(wake_at - NowMs());
    return Woke::Deadline;
  }

  for (;;) {
    const std::int64_t now = NowMs();
    int timeout = -1;
    if (wake_at != kNoDeadline) {
      if (wake_at <= now) return Woke::Deadline;
      timeout = static_cast<int>(std::min<std::int64_t>(wake_at - now, 24 * 3600 * 1000));
    }
    const int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno == EINTR) return g_hangup ? Woke::Hangup : Woke::Input;  // e.g. a resize
    if (g_hangup) return Woke::Hangup;
    if (n > 0) TellReady(polled, fds, listed_at);
    if (n > 0) return Woke::Input;
    if (n == 0 && NowMs() >= wake_at) return Woke::Deadline;
    if (n == 0) continue;  // woke early by the clock's rounding
    return Woke::Input;
  }
}

bool SleepUntil(std::int64_t deadline_ms) {
  FlushAll();
  if (clock::IsVirtual()) {
    wake_sources::ServeWaiting();
    if (deadline_ms > NowMs()) clock::Advance(deadline_ms - NowMs());
    return !g_hangup;
  }
  while (!g_hangup) {
    const std::int64_t now = NowMs();
    if (now >= deadline_ms) return true;
    SmallList<pollfd> fds;
    SmallList<WakeSource*> served;
    const std::uint64_t listed_at = wake_sources::Changes();
    AddServed(fds, served);
    if (g_signal_pipe[0] >= 0) fds.push_back({g_signal_pipe[0], POLLIN, 0});
    const int n = poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(deadline_ms - now, 24 * 3600 * 1000)));
    if (n > 0) ServeReady(served, fds, 0, listed_at);
  }
  return false;
}

Woke WaitForHandle(WaitHandle handle, std::int64_t deadline_ms) {
  FlushAll();
  const int fd = static_cast<int>(handle);
  std::vector<pollfd> fds;
  if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  if (g_signal_pipe[0] >= 0) fds.push_back({g_signal_pipe[0], POLLIN, 0});
  while (!g_hangup) {
    const std::int64_t now = NowMs();
    if (clock::IsVirtual()) {
      if (fd >= 0 && poll(fds.data(), 1, 0) > 0) return Woke::Input;
      if (deadline_ms > now) clock::Advance(deadline_ms - now);
      return Woke::Deadline;
    }
    if (now >= deadline_ms) return Woke::Deadline;
    const int n = poll(fds.data(), fds.size(), static_cast<int>(deadline_ms - now));
    if (n > 0 && fd >= 0 && fds[0].revents != 0) return Woke::Input;
  }
  return Woke::Hangup;
}

bool wake_sources::WaitWhileHeld(const SmallList<WakeSource*>& holders, int timeout_ms,
                                 SmallList<WakeSource*>& watched, SmallList<WakeSource*>& ready) {
  SmallList<pollfd> fds;
  for (auto* s : holders) {
    const WaitHandle handle = s->Handle();
    if (handle == kNoHandle) continue;
    fds.push_back({static_cast<int>(handle), kReadEvents, 0});
    watched.push_back(s);
  }
  // A watcher asking how the node is must get its answer in the middle of a spin.
  SmallList<WakeSource*> served;
  const std::uint64_t listed_at = wake_sources::Changes();
  AddServed(fds, served);
  if (g_signal_pipe[0] >= 0) fds.push_back({g_signal_pipe[0], POLLIN, 0});
  const int n = poll(fds.data(), fds.size(), timeout_ms);
  if (n < 0) return errno == EINTR;
  for (std::size_t i = 0; n > 0 && i < watched.size(); ++i) {
    if (fds[i].revents == 0) continue;
    if (InputOnly(fds[i])) watched[i]->SawInputOnly();
    ready.push_back(watched[i]);
  }
  if (n > 0) ServeReady(served, fds, watched.size(), listed_at);
  return true;
}

void InstallHangupHandler() {
  if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
  }
  struct sigaction sa {};
  sa.sa_handler = OnHangup;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit (ulimit -f) a write fails with EFBIG and goes the
  // way of every failed write, instead of killing the program mid-save.
  signal(SIGXFSZ, SIG_IGN);
}

bool HangupRequested() { return g_hangup != 0; }

void RaiseHangup() { OnHangup(SIGHUP); }

void RequestHangupForTest() { RaiseHangup(); }

bool WaitWritable(WaitHandle handle, int timeout_ms) {
  pollfd p{static_cast<int>(handle), POLLOUT, 0};
  return poll(&p, 1, timeout_ms) > 0;
}

bool WaitReadable(const std::vector<WaitHandle>& handles, int timeout_ms) {
  std::vector<pollfd> polled;
  polled.reserve(handles.size());
  for (WaitHandle fd : handles) polled.push_back({static_cast<int>(fd), POLLIN, 0});
  return poll(polled.data(), polled.size(), timeout_ms) > 0;
}

}  // namespace host
