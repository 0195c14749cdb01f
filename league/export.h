// league/export.h: `jpleague export`, on every board that plays: one signed
// snapshot of the score file, queued for the hub.
#pragma once
#include <cstdint>
#include <string>

#include "common/records.h"
#include "league/results.h"
#include "league/settings.h"

// The board's sequence numbers: the last one used is kept here.
constexpr const char* kSequenceFileName = "JPLEAGUE.SEQ";

// The results of a score file as the board stands on day `today`: when the
// weekly reset is due the week is the current one and empty, with the leader
// the reset would keep, as the door's next visit will find it.
BoardResults ResultsOf(const ScoreHeader& header, const std::vector<PlayerRecord>& players, std::int32_t today);

// Reads the door's configuration and score file in the current directory,
// writes the results file and queues it for the hub (the hub's own results go
// straight into its inbound). Returns what was done; throws on failure,
// leaving no file behind.
std::string RunExport(const LeagueSettings& settings);
