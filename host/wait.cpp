// host/wait.cpp: poll-based waiting, wake sources and the hang-up signal.
#include "host/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "host/clock.h"

namespace host {
namespace {

std::vector<WakeSource*>& sources() {
  static std::vector<WakeSource*> list;
  return list;
}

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

bool AnyPending() {
  for (auto* s : sources())
    if (s->HasPending()) return true;
  return false;
}

std::int64_t EarliestEvent(std::int64_t deadline) {
  for (auto* s : sources()) deadline = std::min(deadline, s->NextEventMs());
  return deadline;
}

}  // namespace

void AddWakeSource(WakeSource* source) { sources().push_back(source); }

void RemoveWakeSource(WakeSource* source) {
  auto& list = sources();
  list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

void FlushAll() {
  for (auto* s : sources()) s->Flush();
}

Woke WaitUntil(std::int64_t deadline_ms) {
  FlushAll();
  if (g_hangup) return Woke::Hangup;
  if (AnyPending()) return Woke::Input;
  const std::int64_t wake_at = EarliestEvent(deadline_ms);

  std::vector<pollfd> fds;
  for (auto* s : sources())
    if (s->fd() >= 0) fds.push_back({s->fd(), POLLIN, 0});
  if (g_signal_pipe[0] >= 0) fds.push_back({g_signal_pipe[0], POLLIN, 0});

  if (clock::IsVirtual()) {
    // Nothing real to wait for: look once, then jump to the deadline.
    if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) return Woke::Input;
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
    if (n > 0) return Woke::Input;
    if (n == 0 && NowMs() >= wake_at) return Woke::Deadline;
    if (n == 0) continue;  // woke early by the clock's rounding
    return Woke::Input;
  }
}

bool SleepUntil(std::int64_t deadline_ms) {
  FlushAll();
  if (clock::IsVirtual()) {
    if (deadline_ms > NowMs()) clock::Advance(deadline_ms - NowMs());
    return !g_hangup;
  }
  while (!g_hangup) {
    const std::int64_t now = NowMs();
    if (now >= deadline_ms) return true;
    pollfd fd{g_signal_pipe[0], POLLIN, 0};
    poll(&fd, g_signal_pipe[0] >= 0 ? 1 : 0,
         static_cast<int>(std::min<std::int64_t>(deadline_ms - now, 24 * 3600 * 1000)));
  }
  return false;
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

}  // namespace host
