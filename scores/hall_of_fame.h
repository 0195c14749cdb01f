// scores/hall_of_fame.h: the weeks that ended, one line each in
// "JACKPOTR.HOF" beside the score file. The weekly reset appends the week it
// ends while it holds the score file's lock; jpscores and jpleague only read
// it. The file is replaced whole like every other, so a reader sees the old
// or the new one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"

// Where a damaged hall of fame is kept when a new one is started.
constexpr const char* kDamagedHallOfFameName = "JACKPOTR.HOF.BAD";

// One week that ended: the Monday it began and the Sunday it ended (date
// texts MM-DD-YYYY), its leader at the reset, the super jackpot then and the
// number of players in the table.
struct FamedWeek {
  std::string firstDay, lastDay;
  std::string winner;
  double score = 0;
  double superJackpot = 0;
  int players = 0;
  bool operator==(const FamedWeek&) const = default;
};

// One line of the file, CR LF included:
//   "03-13-1995","03-19-1995","Top Dog",912500,250000000,12
// fields as the score file writes them: texts quoted (a quote in a name is
// kept as an apostrophe), numbers in plain digits, one comma between.
std::string HallOfFameLine(const FamedWeek& week);
// The file's weeks, oldest first. Blank lines are skipped, LF alone ends a
// line too and a Ctrl-Z ends the file; anything else that is not a week's
// line throws host::DosError naming the line.
std::vector<FamedWeek> ParseHallOfFame(std::string_view bytes);

// The week a reset on day `today` ends: the one before the Monday nextReset
// names, its leader the first of the players (stored in ranking order).
// False when nobody played: such a week is not remembered.
bool WeekThatEnds(const ScoreHeader& header, const std::vector<PlayerRecord>& players, std::int32_t today,
                  FamedWeek& week);
// Adds the week to the file in the current directory, or puts it in place
// of a line of the same week, and replaces the file whole. The caller holds
// the score file's lock, which every writer of this file takes. Never throws:
// returns the lines for the error log (a missing or damaged file started
// anew, a write that failed), each without its date and time.
std::vector<std::string> AddToHallOfFame(const FamedWeek& week);

// Reads the hall of fame for showing it: no file is an empty one; a damaged
// one throws host::DosError as ParseHallOfFame does.
std::vector<FamedWeek> ReadHallOfFame();

// The weeks as the BBS's bulletins, most recent first, 80 columns, CP437
// and CR LF like the scoreboard's.
std::string HallOfFameAnsiBulletin(const std::vector<FamedWeek>& weeks);
std::string HallOfFameTextBulletin(const std::vector<FamedWeek>& weeks);
