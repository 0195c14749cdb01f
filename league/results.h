// league/results.h: the two kinds of league file. A board's results file is
// a full snapshot of its score file for one week (so a lost file is repaired
// by the next); a league board is what the hub made of all boards' results,
// signed for one member. Both are text in the score file's style and end in
// their signature line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "league/address.h"

// Every league file begins so; a file in the inbound whose name only looks
// like a league file's belongs to another of the mailer's users.
constexpr std::string_view kLeagueFileStart = "\"JPLEAGUE ";

// Largest files read; anything bigger is refused unread.
constexpr std::size_t kMostResultsBytes = 16 * 1024;
constexpr std::size_t kMostLeagueBoardBytes = 1024 * 1024;
constexpr std::size_t kTopPlaces = 10;

struct Standing {
  std::string name;
  double score = 0;
  bool operator==(const Standing&) const = default;
};

struct TopPlayer {
  std::string name;
  std::string lastPlayed;
  double score = 0;
  bool operator==(const TopPlayer&) const = default;
};

struct BoardResults {
  std::string league;
  FtnAddress board;
  std::string bbsName;
  std::string week;            // MM-DD-YYYY, the Monday the board's week began
  std::uint32_t sequence = 0;
  std::string writtenDate, writtenTime;
  std::int64_t players = 0;
  Standing leader;             // this week's; empty name when nobody played
  Standing lastWeek;           // last week's leader as the reset kept it
  std::string allTimeName, allTimeDate;
  double allTimeScore = 0;
  double jackpot = 0;
  std::string jackpotWinnerName, jackpotWinnerDate;
  double jackpotWinnerAmount = 0;
  std::vector<TopPlayer> top;  // at most ten, in ranking order
  bool operator==(const BoardResults&) const = default;
};

// The signed file.
std::string ResultsText(const BoardResults& results, std::string_view key);
// Reads a body (the file without its signature line, see SplitSigned);
// throws LeagueFormatError naming the line of anything malformed.
BoardResults ParseResults(std::string_view body);

struct BoardRow {
  FtnAddress board;
  std::string bbsName;
  Standing leader;             // of the league's week; empty when none
  std::int64_t players = 0;
  std::string lastReport;      // MM-DD-YYYY by the hub's clock
  bool quiet = false;          // no report for longer than the grace days
  bool operator==(const BoardRow&) const = default;
};

// The league's champion of one week: the best of the boards' final leaders.
struct Champion {
  std::string week;            // MM-DD-YYYY, the Monday the week began
  std::string bbsName;
  Standing player;
  bool operator==(const Champion&) const = default;
};

struct LeagueBoard {
  std::string league;
  FtnAddress hub, member;      // made by the hub for this member
  std::uint32_t sequence = 0;
  std::string writtenDate, writtenTime;
  std::string week;            // the Monday of the hub's week
  Standing lastWeekWinner;     // best of the boards' final leaders of last week
  std::string lastWeekWinnerBbs;
  std::string allTimeName, allTimeDate, allTimeBbs;
  double allTimeScore = 0;
  std::vector<BoardRow> rows;  // in standing order
  // The champions of the weeks the hub remembers, most recent first. Only a
  // board of version 2 carries them: a member of an older version refuses
  // any other board than version 1, so the hub sends them only to members
  // its settings name.
  std::vector<Champion> champions;
  bool operator==(const LeagueBoard&) const = default;
};

std::string LeagueBoardText(const LeagueBoard& board, std::string_view key);
// The same in two parts, for a hub that sends one board to many members: the
// rows, the same for every member, made once; then each member's text.
std::string LeagueBoardRows(const LeagueBoard& board);
std::string LeagueBoardText(const LeagueBoard& board, std::string_view key, std::string_view rows);
// The same into text, which is emptied first and keeps its room: one buffer
// serves every member. With champion lines (LeagueBoardChampions) the board
// is of version 2 and carries them after the rows; without, of version 1.
void LeagueBoardText(const LeagueBoard& board, std::string_view key, std::string_view rows, std::string& text,
                     std::string_view champions = {});
// The champions' lines: their count, then one line each. Empty when there
// are none, so that a board without them stays of version 1.
std::string LeagueBoardChampions(const LeagueBoard& board);
LeagueBoard ParseLeagueBoard(std::string_view body);
