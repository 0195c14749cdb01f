// common/records.h: the plain records of a visit that several subsystems share:
// the score file's header and player table, and the visit's money values.
// Flags are bools here (TRUE = -1 in the files' world is only a convention).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "common/lazy_mt.h"

// The score file, in the game's working directory, shared by every node.
constexpr const char* kScoreFileName = "JACKPOTR.SCO";
// Far more than 501 players' lines take: a larger file is not one.
constexpr std::size_t kMostScoreFileBytes = 8 * 1024 * 1024;
// The weeks that ended, beside it (scores/hall_of_fame.h).
constexpr const char* kHallOfFameFileName = "JACKPOTR.HOF";
// Beside it: the file whose locks order the nodes' use of the score file.
constexpr const char* kScoreLockFileName = "JACKPOTR.LCK";

constexpr int kTableCapacity = 501;     // 500 from the file and one newcomer
constexpr int kMostPlayersWritten = 500;
constexpr double kStartingBankroll = 500000;

struct ScoreHeader {
  std::int32_t nextReset = 0;
  double superJackpot = 0;
  std::string allTimeName, allTimeDate;
  double allTimeScore = 0;
  std::string lastWeekName;
  double lastWeekScore = 0;
  std::string jackpotWinnerName, jackpotWinnerDate;
  double jackpotWinnerAmount = 0;
};

struct PlayerRecord {
  std::string name;
  std::string lastPlayed;
  double score = 0;
  double totalWinnings = 0;
  double totalLosses = 0;
};

// Positions count from 1, as the game numbers them; position 0 is unused.
// Every position up to kTableCapacity holds a record, empty until written;
// the records are made as positions are first used, since most boards hold
// a few players of the 501 the table has room for (a deque, because making
// one keeps the records already handed out where they are).
struct PlayerTable {
  std::int16_t playerCount = 0;
  std::int16_t currentPlayer = 0;
  bool playerFound = false;
  PlayerRecord& at(int position) {
    const std::size_t i = Checked(position);
    while (records_.size() <= i) records_.emplace_back();
    return records_[i];
  }
  const PlayerRecord& at(int position) const {
    static const PlayerRecord kEmpty{};
    const std::size_t i = Checked(position);
    return i < records_.size() ? records_[i] : kEmpty;
  }

 private:
  static std::size_t Checked(int position) {
    if (position < 0 || position > kTableCapacity)
      throw std::out_of_range("player table position " + std::to_string(position));
    return static_cast<std::size_t>(position);
  }
  std::deque<PlayerRecord> records_;
};

// The values of one visit's game: money, turns, bell, reels.
struct VisitValues {
  double currentScore = 0;
  double visitWinnings = 0;
  double visitLosses = 0;
  double bet = 0;
  std::int16_t turnNumber = 0;
  std::int16_t turnLimit = 0;
  bool jackpotWon = false;
  double jackpotWonAmount = 0;
  bool newPlayer = false;
  bool bellOn = true;
  std::string bellText = "\a";
  std::string resultText;
  std::array<std::string, 7> symbolNames{};  // 1..6
  std::string shadeMedium = "\xB1", shadeLight = "\xB0";
  bool saved = false;  // the visit has been saved once; a second save adds nothing
  LazyMt64 generator{0};  // std::mt19937_64's sequence
};
