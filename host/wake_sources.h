// host/wake_sources.h: the list of wake sources that both systems' waits walk
// (host/posix/wait.cpp, host/win32/wait.cpp), and what a paced step asks of
// each system's wait. The program registers its sources through host/wait.h;
// only the waits include this.
#pragma once
#include <cstdint>
#include <vector>

#include "host/small_list.h"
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

// Each system's half, for PaceStep (shared, host/wake_sources.cpp):
//
// Serves the sources served while held whose handles are ready now, without
// waiting (under the virtual clock).
void ServeWaiting();
// Waits up to timeout_ms (real time) until a holder's handle shows
// something or a hang-up comes, serving meanwhile the sources served while
// held. watched gets the holders whose handles it watched, ready those whose
// handles showed something, each told SawInputOnly first where the system
// tells plain input apart. False when the system could not wait at all.
bool WaitWhileHeld(const SmallList<WakeSource*>& holders, int timeout_ms, SmallList<WakeSource*>& watched,
                   SmallList<WakeSource*>& ready);

}  // namespace host::wake_sources
