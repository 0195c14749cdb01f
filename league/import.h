// league/import.h: `jpleague import`, on a member board: takes the newest
// league board the hub sent (by the hub's sequence number) and writes the
// league bulletins from it.
#pragma once
#include <string>

#include "league/settings.h"

// The newest league board taken so far, as it came.
constexpr const char* kLeagueBoardFileName = "JPLEAGUE.BRD";

std::string RunImport(const LeagueSettings& settings);
