// host/wake_sources.cpp: the wake sources' list, shared by both systems' waits.
#include "host/wake_sources.h"

#include <algorithm>

#include "host/clock.h"
#include "host/small_list.h"

namespace host {
namespace {

std::vector<WakeSource*>& sources() {
  static std::vector<WakeSource*> list;
  return list;
}

std::uint64_t g_source_changes = 0;

}  // namespace

namespace wake_sources {

const std::vector<WakeSource*>& All() { return sources(); }

std::uint64_t Changes() { return g_source_changes; }

bool StillRegistered(WakeSource* source, std::uint64_t listed_at) {
  if (g_source_changes == listed_at) return true;
  const auto& list = sources();
  return std::find(list.begin(), list.end(), source) != list.end();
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

}  // namespace wake_sources

void AddWakeSource(WakeSource* source) {
  sources().push_back(source);
  ++g_source_changes;
}

void RemoveWakeSource(WakeSource* source) {
  auto& list = sources();
  list.erase(std::remove(list.begin(), list.end(), source), list.end());
  ++g_source_changes;
}

void FlushAll() {
  // A flush may add or remove sources: the flushes walk the list as it was.
  const std::uint64_t listed_at = g_source_changes;
  SmallList<WakeSource*> snapshot;
  for (auto* s : sources()) snapshot.push_back(s);
  for (auto* s : snapshot)
    if (wake_sources::StillRegistered(s, listed_at)) s->Flush();
}

void PaceStep() {
  bool paced = false;
  for (auto* s : sources()) paced = paced || s->Paces();
  if (!paced) return;
  FlushAll();
  SmallList<WakeSource*> holders;
  for (auto* s : sources())
    if (s->HeldUntilMs() > NowMs()) holders.push_back(s);
  auto latest = [&] {
    std::int64_t until = 0;
    for (auto* s : holders) until = std::max(until, s->HeldUntilMs());
    return until;
  };
  auto release = [&](WakeSource* s) { holders.erase(std::find(holders.begin(), holders.end(), s)); };

  if (clock::IsVirtual()) {
    // Nothing real to sleep through: look once, then the held time passes.
    wake_sources::ServeWaiting();
    for (auto* s : SmallList<WakeSource*>(holders))
      if (!s->TakeWhileHeld()) release(s);
    if (!holders.empty() && !HangupRequested() && latest() > NowMs()) clock::Advance(latest() - NowMs());
    return;
  }
  // One wait a step as a rule: when it runs out with nothing to read, the
  // sources need not look at their lines again before the next wait.
  SmallList<WakeSource*> quiet;
  while (!holders.empty() && !HangupRequested()) {
    const std::int64_t now = NowMs();
    const std::int64_t until = latest();
    if (now >= until) {
      for (auto* s : quiet) s->SawNoInput();
      return;
    }
    SmallList<WakeSource*> watched, ready;
    const int timeout = static_cast<int>(std::min<std::int64_t>(until - now, 24 * 3600 * 1000));
    if (!wake_sources::WaitWhileHeld(holders, timeout, watched, ready)) return;
    quiet = ready.empty() ? watched : SmallList<WakeSource*>{};
    for (auto* s : ready)
      if (!s->TakeWhileHeld()) release(s);
  }
}

}  // namespace host
