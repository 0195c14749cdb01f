// league/hub.cpp: the hub's run.
#include "league/hub.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "host/clock.h"
#include "host/files.h"
#include "league/bulletins.h"
#include "league/errors.h"
#include "league/inbound.h"
#include "league/outbound.h"
#include "league/signature.h"
#include "league/text_lines.h"
#include "scores/dayofwk.h"
#include "scores/scores.h"

namespace fs = std::filesystem;

namespace {

const LeagueMember* MemberOf(const LeagueSettings& s, FtnAddress address) {
  for (const LeagueMember& m : s.members)
    if (m.address == address) return &m;
  return nullptr;
}

// The entries of one board, oldest week first: the store is ordered by board,
// then week, so they stand together.
std::vector<const HubEntry*> EntriesOf(const HubStore& store, FtnAddress board) {
  std::vector<const HubEntry*> found;
  for (auto it = store.entries.lower_bound({board, std::numeric_limits<std::int32_t>::min()});
       it != store.entries.end() && it->first.first == board; ++it)
    found.push_back(&it->second);
  return found;
}

const HubEntry* EntryFor(const HubStore& store, FtnAddress board, std::int32_t week) {
  const auto it = store.entries.find({board, week});
  return it == store.entries.end() ? nullptr : &it->second;
}

// Keeps the last two weeks, and each board's newest entry however old.
void Prune(HubStore& store, std::int32_t league_week) {
  for (auto it = store.entries.begin(); it != store.entries.end();) {
    const auto next = std::next(it);
    const bool newest_of_board = next == store.entries.end() || next->first.first != it->first.first;
    if (it->first.second < league_week - 7 && !newest_of_board) it = store.entries.erase(it);
    else it = next;
  }
}

// entries: the board's, oldest week first, at least one.
BoardRow RowOf(const LeagueSettings& s, const std::vector<const HubEntry*>& entries, FtnAddress board,
               std::int32_t today) {
  const HubEntry& latest = *entries.back();
  BoardRow row;
  row.board = board;
  row.bbsName = latest.results.bbsName;
  if (DayNumber(latest.results.week) >= WeekStart(today)) {
    row.leader = latest.results.leader;
    row.players = latest.results.players;
  }
  std::int32_t last_day = 0;
  for (const HubEntry* e : entries) last_day = std::max(last_day, DayNumber(e->received));
  row.lastReport = DateOfDay(last_day);
  row.quiet = today - last_day > s.graceDays;
  return row;
}


// A league board goes out under a name no run used before (its sequence number
// only grows), replaced whole so the mailer never sends half of one. By its
// exact name in the outbound the run resolved once: a case-blind look-up of a
// new name reads the whole folder, which holds two files for every member.
void WriteOutboundFile(const std::string& path, std::string_view bytes) {
  host::ReplaceWholeAt(path, bytes, host::Flush::No).Close();
}

}  // namespace

std::string HubStoreText(const HubStore& store) {
  std::string text = Quoted("JPLEAGUE HUB") + ",1," + std::to_string(store.lastSequence) + "\r\n";
  if (!store.champions.empty()) {
    text += Quoted("CHAMPIONS") + "," + std::to_string(store.champions.size()) + "\r\n";
    for (const auto& [week, c] : store.champions)
      text += Quoted(c.week) + "," + Quoted(c.bbsName) + "," + Quoted(c.player.name) + "," +
              NumberField(c.player.score) + "\r\n";
  }
  for (const auto& [key, entry] : store.entries)
    text += Quoted("RECEIVED") + "," + Quoted(entry.received) + "," + std::to_string(entry.text.size()) + "\r\n" +
            entry.text;
  return text;
}

HubStore ParseHubStore(std::string_view text) {
  HubStore store;
  auto next_line = [&text](std::size_t fields = 3) {
    const auto end = text.find("\r\n");
    if (end == std::string_view::npos) throw LeagueFormatError("a line is cut short");
    LineReader reader(text.substr(0, end + 2));
    text.remove_prefix(end + 2);
    return reader.Next(fields);
  };
  const LineFields head = next_line();
  if (head.Text(0) != "JPLEAGUE HUB" || head.Count(1, 1) != 1) head.Fail("not the hub's store");
  store.lastSequence = static_cast<std::uint32_t>(head.Count(2, kLastSequence));
  // A store written before the hub kept champions has none.
  if (text.substr(0, 12) == "\"CHAMPIONS\",") {
    const LineFields count = next_line(2);
    const std::int64_t champions = count.Count(1, 100000);
    for (std::int64_t i = 0; i < champions; ++i) {
      const LineFields f = next_line(4);
      Champion c{f.Date(0), f.Text(1, 40), {f.Text(2), f.Amount(3)}};
      if (Weekday(DayNumber(c.week)) != 1) f.Fail("a champion's week does not begin on a Monday");
      store.champions[DayNumber(c.week)] = std::move(c);
    }
  }
  while (!text.empty()) {
    const LineFields f = next_line();
    if (f.Text(0) != "RECEIVED") f.Fail("not an entry");
    HubEntry entry;
    entry.received = f.Date(1);
    const auto length = static_cast<std::size_t>(f.Count(2, kMostResultsBytes));
    if (length > text.size()) f.Fail("the entry is cut short");
    entry.text = std::string(text.substr(0, length));
    text.remove_prefix(length);
    entry.results = ParseResults(SplitSigned(entry.text).body);
    const std::int32_t week = DayNumber(entry.results.week);
    store.entries[{entry.results.board, week}] = std::move(entry);
  }
  return store;
}

std::string TakeResults(const LeagueSettings& s, HubStore& store, std::string_view text, std::int32_t today) {
  BoardResults r;
  SignedText split;
  try {
    split = SplitSigned(text);
    r = ParseResults(split.body);
  } catch (const LeagueFormatError& e) {
    return std::string("garbled: ") + e.what();
  }
  if (r.league != s.league) return "for the league " + r.league + ", not " + s.league;
  const LeagueMember* member = MemberOf(s, r.board);
  if (member == nullptr) return AddressText(r.board) + " is not a member";
  if (!SignatureMatches(split, member->key)) return "the signature does not match " + AddressText(r.board) + "'s key";
  const std::int32_t week = DayNumber(r.week);
  if (today > week + 7 + s.graceDays)
    return "the week of " + r.week + " ended more than " + std::to_string(s.graceDays) + " days ago";
  if (week > today + 7) return "the week of " + r.week + " is more than a week ahead";
  const HubEntry* have = EntryFor(store, r.board, week);
  if (have != nullptr && have->results.sequence >= r.sequence)
    return "already have sequence " + std::to_string(have->results.sequence) + " of " + AddressText(r.board) +
           " for the week of " + r.week + " (this is " + std::to_string(r.sequence) + ")";
  store.entries[{r.board, week}] = HubEntry{DateOfDay(today), std::string(text), std::move(r)};
  return {};
}

LeagueBoard BoardOf(const LeagueSettings& s, const HubStore& store, std::int32_t today) {
  LeagueBoard b;
  b.league = s.league;
  b.hub = b.member = s.hub;
  b.sequence = store.lastSequence;
  b.writtenDate = DateOfDay(today);
  b.writtenTime = "00:00:00";
  const std::int32_t league_week = WeekStart(today);
  b.week = DateOfDay(league_week);
  for (const LeagueMember& m : s.members) {  // in the order of the settings
    const auto entries = EntriesOf(store, m.address);
    if (entries.empty()) continue;
    b.rows.push_back(RowOf(s, entries, m.address, today));
    // Last week's final leader: the reset keeps it once a board's new week
    // began; until then it is the leader of the board's last week.
    Standing final_leader;
    if (const HubEntry* now = EntryFor(store, m.address, league_week)) final_leader = now->results.lastWeek;
    else if (const HubEntry* before = EntryFor(store, m.address, league_week - 7)) final_leader = before->results.leader;
    const std::string& bbs = b.rows.back().bbsName;
    if (!final_leader.name.empty() && (b.lastWeekWinner.name.empty() || final_leader.score > b.lastWeekWinner.score)) {
      b.lastWeekWinner = final_leader;
      b.lastWeekWinnerBbs = bbs;
    }
    const BoardResults& latest = entries.back()->results;
    if (!latest.allTimeName.empty() && (b.allTimeName.empty() || latest.allTimeScore > b.allTimeScore)) {
      b.allTimeName = latest.allTimeName;
      b.allTimeDate = latest.allTimeDate;
      b.allTimeScore = latest.allTimeScore;
      b.allTimeBbs = bbs;
    }
  }
  std::stable_sort(b.rows.begin(), b.rows.end(), [](const BoardRow& x, const BoardRow& y) {
    if (x.quiet != y.quiet) return !x.quiet;
    return x.leader.score > y.leader.score;
  });
  HubStore kept;
  kept.champions = store.champions;
  KeepChampion(kept, b);
  for (auto it = kept.champions.rbegin(); it != kept.champions.rend(); ++it) b.champions.push_back(it->second);
  return b;
}

void KeepChampion(HubStore& store, const LeagueBoard& board) {
  if (board.lastWeekWinner.name.empty()) return;
  const std::int32_t week = DayNumber(board.week) - 7;
  store.champions[week] = Champion{DateOfDay(week), board.lastWeekWinnerBbs, board.lastWeekWinner};
}

std::string HubOutcome::Summary() const {
  std::string text = "hub: " + std::to_string(accepted) + " results taken, " + std::to_string(refused) +
                     " refused (see " + kLogFileName + ")";
  if (queueFailures > 0) text += ", " + std::to_string(queueFailures) + " league boards not queued";
  return text;
}

HubOutcome RunHub(const LeagueSettings& s) {
  HubStore store;
  if (std::ifstream in{kHubStoreFileName, std::ios::binary}) {
    std::ostringstream bytes;
    bytes << in.rdbuf();
    try {
      store = ParseHubStore(bytes.str());
    } catch (const LeagueFormatError& e) {
      throw LeagueError(std::string(kHubStoreFileName) + " is damaged (" + e.what() + "); move it aside to start afresh");
    }
  }
  const std::int32_t today = Today();
  HubOutcome outcome;
  PrepareAside(s.inbound);
  const std::vector<InboundFile> files = LeagueFilesIn(s.inbound, FileKind::Results);
  for (const InboundFile& file : files) {
    const InboundBytes read = ReadInboundFile(file, kMostResultsBytes);
    const std::string refusal = read.refusal.empty() ? TakeResults(s, store, read.bytes, today) : read.refusal;
    if (refusal.empty()) {
      ++outcome.accepted;
    } else {
      ++outcome.refused;
      LogLine("refused " + file.name + ": " + refusal);
    }
  }
  Prune(store, WeekStart(today));
  if (store.lastSequence >= kLastSequence) throw LeagueError("no sequence numbers are left for the hub's file names");
  // Never below the clock's floor: after a store moved aside, members would
  // refuse boards numbered afresh as old, and the mailer would see old names.
  store.lastSequence = std::max(store.lastSequence + 1, LeastSequenceNow());
  LeagueBoard board = BoardOf(s, store, today);
  KeepChampion(store, board);
  ReplaceFileWhole(kHubStoreFileName, HubStoreText(store));
  // Only now that the store counts them: a run that fails before leaves them
  // for the next, which counts each snapshot once all the same.
  for (const InboundFile& file : files) MoveAside(s.inbound, file);

  board.writtenTime = host::TimeText();
  WriteLeagueBulletins(s, board);
  const std::string rows = LeagueBoardRows(board);  // every member's board has them all
  const std::string champions = LeagueBoardChampions(board);
  std::string text;
  const fs::path outbound = fs::absolute(host::ResolvePath(s.outbound));
  for (const LeagueMember& m : s.members) {
    if (m.address == s.hub) continue;  // the hub's own bulletins are written above
    board.member = m.address;
    const std::string path =
        (outbound / LeagueFileName(FileKind::LeagueBoard, m.address, board.sequence)).lexically_normal().string();
    try {
      LeagueBoardText(board, m.key, rows, text, s.SendsChampionsTo(m.address) ? champions : std::string());
      WriteOutboundFile(path, text);
      QueueFile(s.outbound, m.address, Flavour::Hold, path);
    } catch (const std::exception& e) {
      std::error_code ignored;
      fs::remove(path, ignored);
      ++outcome.queueFailures;
      LogLine("league board for " + AddressText(m.address) + " not queued: " + e.what());
    }
  }
  return outcome;
}
