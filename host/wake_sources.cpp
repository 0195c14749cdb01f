// host/wake_sources.cpp: the wake sources' list, shared by both systems' waits.
#include "host/wake_sources.h"

#include <algorithm>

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

}  // namespace host
