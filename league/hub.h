// league/hub.h: `jpleague hub`, on the hub board: takes in every board's
// results, keeps per board and week the highest sequence number, writes the
// league bulletins and queues a signed league board for each member to
// collect when it polls.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "league/results.h"
#include "league/settings.h"

// What the hub keeps between runs.
constexpr const char* kHubStoreFileName = "JPLEAGUE.HUB";

struct HubEntry {
  std::string received;  // MM-DD-YYYY by the hub's clock
  std::string text;      // the results file as it came
  BoardResults results;
};

struct HubStore {
  std::uint32_t lastSequence = 0;
  // By board and the day number of the week's Monday.
  std::map<std::pair<FtnAddress, std::int32_t>, HubEntry> entries;
  // The league's champion of every week that ended, by the day number of
  // its Monday: kept for good, unlike the entries.
  std::map<std::int32_t, Champion> champions;
};

std::string HubStoreText(const HubStore& store);
// Throws LeagueFormatError when the text is damaged.
HubStore ParseHubStore(std::string_view text);

// Takes one results file into the store, or returns why it is refused.
std::string TakeResults(const LeagueSettings& settings, HubStore& store, std::string_view text, std::int32_t today);
// The league board of the store as the hub sees it on day `today`; its
// champions are those kept with last week's winner in place of any kept for
// that week before.
LeagueBoard BoardOf(const LeagueSettings& settings, const HubStore& store, std::int32_t today);
// Keeps the board's last-week winner as that week's champion; a later run,
// which knows more boards' results of the week, puts its own in its place.
void KeepChampion(HubStore& store, const LeagueBoard& board);

struct HubOutcome {
  int accepted = 0;
  int refused = 0;
  int queueFailures = 0;
  std::string Summary() const;
};
HubOutcome RunHub(const LeagueSettings& settings);
