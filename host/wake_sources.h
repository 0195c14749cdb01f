// host/wake_sources.h: the list of wake sources that both systems' waits walk
// (host/posix/wait.cpp, host/win32/wait.cpp). The program registers its
// sources through host/wait.h; only the waits include this.
#pragma once
#include <cstdint>
#include <vector>

#include "host/wait.h"

namespace host::wake_sources {

const std::vector<WakeSource*>& All();

// Counts every addition and removal: while it stands where it stood when a
// wait listed its sources, each of them is still registered.
std::uint64_t Changes();

// A source's call may add or remove sources: each is called only while it
// is still registered. Only after a change is the list searched.
bool StillRegistered(WakeSource* source, std::uint64_t listed_at);

bool AnyPending();
std::int64_t EarliestEvent(std::int64_t deadline);

}  // namespace host::wake_sources
