// league/export.cpp: one board's results for the hub.
#include "league/export.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/config_record.h"
#include "host/clock.h"
#include "host/files.h"
#include "league/errors.h"
#include "league/inbound.h"
#include "league/outbound.h"
#include "scores/dayofwk.h"
#include "scores/scores.h"

namespace fs = std::filesystem;

namespace {

// A sequence number grows by one each export and never falls below
// LeastSequenceNow(), so a lost JPLEAGUE.SEQ does not make it start again.
std::uint32_t NextSequence() {
  std::int64_t last = 0;
  std::ifstream in(kSequenceFileName);
  if (in) in >> last;
  const std::int64_t next = std::max<std::int64_t>(last + 1, LeastSequenceNow());
  if (next > kLastSequence) throw LeagueError("no sequence numbers are left for this board's file names");
  return static_cast<std::uint32_t>(next);
}

std::string BbsName() {
  const GameConfig config = ReadGameConfig(kDefaultConfigFileName);
  if (!config.found)
    throw LeagueError(std::string(kDefaultConfigFileName) +
                      " is not in the current directory: run jpleague in the door's directory");
  return config.bbsName.substr(0, 40);
}

}  // namespace

BoardResults ResultsOf(const ScoreHeader& h, const std::vector<PlayerRecord>& players, std::int32_t today) {
  BoardResults r;
  r.allTimeName = h.allTimeName;
  r.allTimeDate = h.allTimeDate;
  r.allTimeScore = h.allTimeScore;
  r.jackpot = h.superJackpot;
  r.jackpotWinnerName = h.jackpotWinnerName;
  r.jackpotWinnerDate = h.jackpotWinnerDate;
  r.jackpotWinnerAmount = h.jackpotWinnerAmount;
  if (today >= h.nextReset) {  // the reset is due: the week that ran is over
    r.week = DateOfDay(WeekStart(today));
    if (!players.empty()) r.lastWeek = {players.front().name, players.front().score};
    return r;
  }
  r.week = DateOfDay(h.nextReset - 7);
  r.lastWeek = {h.lastWeekName, h.lastWeekScore};
  r.players = static_cast<std::int64_t>(players.size());
  if (!players.empty()) r.leader = {players.front().name, players.front().score};
  for (std::size_t i = 0; i < players.size() && i < kTopPlaces; ++i)
    r.top.push_back({players[i].name, players[i].lastPlayed, players[i].score});
  return r;
}

std::string RunExport(const LeagueSettings& s) {
  const std::string bbs_name = BbsName();
  ScoreFileContents contents;
  try {
    contents = ReadScoreFileShared();
  } catch (const host::DosError& e) {
    throw LeagueError(std::string("cannot read ") + kScoreFileName + ": " + e.what());
  }
  BoardResults r = ResultsOf(contents.header, contents.players, Today());
  r.league = s.league;
  r.board = s.address;
  r.bbsName = bbs_name;
  r.sequence = NextSequence();
  r.writtenDate = host::DateText();
  r.writtenTime = host::TimeText();
  const std::string name = LeagueFileName(FileKind::Results, s.address, r.sequence);
  // The number is used up before any file carries it, so no name comes twice.
  ReplaceFileWhole(kSequenceFileName, std::to_string(r.sequence) + "\n");
  const std::string text = ResultsText(r, s.key);
  const std::string what = name + " (sequence " + std::to_string(r.sequence) + ", week of " + r.week + ")";

  if (s.address == s.hub) {  // the hub plays too: its results need no mailer
    if (s.inbound.empty()) throw LeagueError("the hub's own results go to its inbound, and 'inbound' is not set");
    ReplaceFileWhole((fs::path(s.inbound) / name).string(), text);
    return "exported " + what + " into the hub's inbound";
  }
  const std::string path = fs::absolute(fs::path(s.outbound) / name).lexically_normal().string();
  ReplaceFileWhole(path, text);
  try {
    QueueFile(s.outbound, s.hub, Flavour::Normal, path);
  } catch (...) {
    std::error_code ignored;
    fs::remove(path, ignored);
    throw;
  }
  return "exported " + what + " for the hub " + AddressText(s.hub);
}
