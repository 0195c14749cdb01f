// common/records.h: the plain records of a visit that several subsystems share:
// the score file's header and player table, and the visit's money values.
// Flags are bools here (TRUE = -1 in the files' world is only a convention).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/lazy_mt.h"

// The score file, in the game's working directory, shared by every node.
constexpr const char* kScoreFileName = "JACKPOTR.SCO";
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

// Positions count from 1, as the game numbers them; records[0] is unused.
struct PlayerTable {
  std::array<PlayerRecord, kTableCapacity + 1> records{};
  std::int16_t playerCount = 0;
  std::int16_t currentPlayer = 0;
  bool playerFound = false;
  PlayerRecord& at(int position) { return records.at(static_cast<std::size_t>(position)); }
  const PlayerRecord& at(int position) const { return records.at(static_cast<std::size_t>(position)); }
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
  bool spun = false;   // a spin has begun: from then on every way out saves the visit
  bool saved = false;  // the visit has been saved once; a second save adds nothing
  LazyMt64 generator{0};  // std::mt19937_64's sequence
};
