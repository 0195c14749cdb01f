// league/hub.h: `jpleague hub`, on the hub board: takes in every board's
// results, keeps per board and week the highest sequence number, writes the
// league bulletins and queues a signed league board for each member to
// collect when it polls.
//
// The league as a whole:
//
// `jpleague` talks to other boards only through files the FTN mailer (binkd) carries; it has no
// network code. Every file it sends is a full snapshot, signed with HMAC-SHA256 under the secret
// the board shares with the hub, and carries the board and a sequence number that only grows in its
// 8.3 name, so no name is used twice (the mailer drops a second file of the same name, size and
// time); the number never falls below the hours since 2025 began, so a lost JPLEAGUE.SEQ or hub
// store does not start it again. To queue a file it creates the node's busy flag exclusively (our
// PID inside, taken over when older than an hour, removed on every way out), re-reads the flow
// file, skips a file already listed and appends `^path`; so a running mailer never reads half a
// line and a rerun adds nothing. It reads only final names from the inbound (a file still arriving
// has a temporary name), only files that begin as league files (the inbound is shared with the
// mailer's other users), only regular files and never through a link (an entry of a league name
// that cannot be read is refused with a log line like a bad file), and moves each file it read into
// `jpleague/` there only once its store or league board counts it, so a failed run leaves them for
// the next; `jpleague/` must be a real folder, a link in its place ends the run before anything is
// read. The hub also keeps, for good, each week's champion (the best of the boards' final leaders,
// the board and the player) in its store, and sends them after the rows in a league board of
// version 2, only to the members its `champions` setting names: an older member's import refuses
// anything but version 1, which the others get as before. The hub keeps, per board and week, only
// the snapshot with the highest sequence number, judged against what it holds after each file, so
// duplicates within one run and across runs count once. A board's week comes from its own score
// file's reset day, as the door's next visit would see it; the hub's clock only decides which weeks
// are too old or too far ahead. The door never touches any of this.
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
