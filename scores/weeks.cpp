// scores/weeks.cpp: the weekly reset and the once-a-day rule.
#include "console/console.h"
#include "scores/dayofwk.h"
#include "scores/hall_of_fame.h"
#include "scores/scores.h"
#include "scores/shared_file.h"
#include "scores/table.h"

void WeeklyReset(Door& door) {
  Guarded(door, kStepWeeklyReset, kScoreFileName, [&] {
    // Check and write under one lock, on the file as it stands now, so that
    // two nodes never both reset and no save made since our load is lost;
    // a lock file removed while held may have let another node in, so the
    // check is made again under the new one.
    for (;;) {
      const LockedScoreFile hold = ReadLockedScoreFile(host::Sharing::DenyReadWrite, kSaveWaitMs);
      const ScoreFileContents now = ParseScoreFile(hold.bytes);
      if (door.todayNumber < now.header.nextReset) {
        TakeContents(door, now);  // another node has begun the week already
        return;
      }
      ScoreHeader header = now.header;
      header.nextReset = NextResetDay(door.todayNumber);
      const PlayerRecord leader = now.players.empty() ? PlayerRecord{} : now.players.front();
      header.lastWeekName = leader.name;
      header.lastWeekScore = now.players.empty() ? 0 : leader.score;
      host::File reset;
      try {
        reset = host::ReplaceWhole(kScoreFileName, ScoreFileText(header, door.table, 0), host::Flush::ToDisk,
                                   &hold.lock, &hold.read);
      } catch (const host::LockFileReplaced&) {
        continue;
      }
      // Only once the reset is in place, and still under its lock (on the old
      // file and the new), so that a node that resets after us finds the week
      // begun and adds no line.
      FamedWeek ended;
      if (WeekThatEnds(now.header, now.players, door.todayNumber, ended))
        for (const std::string& line : AddToHallOfFame(ended)) AppendErrorLog(line + OnDateAtTime());

      door.header = header;
      door.table.playerCount = 0;
      door.table.playerFound = false;
      return;
    }
  });
}

constexpr int kRefusalReadingSeconds = 30;

bool EnforceOncePerDay(Door& door) {
  // Only the sysop at the local console may test as often as needed; a remote
  // caller who calls himself SysOp plays once a day like everyone else.
  if (door.visit.localMode == 1 && door.visit.callerName == "SysOp") return true;
  const auto& table = door.table;
  if (!table.playerFound || table.at(table.currentPlayer).lastPlayed != door.todayText) return true;
  // A refused visit is never saved, however it ends: a save would count it
  // as a visit and grow the super jackpot.
  door.saveScores = nullptr;
  door.con.nonStop = 1;
  ShowScoreboard(door);
  PrintPiece(door, "You can only play once each day, ", 14);
  Print(door, "Sorry!", 12);
  WaitForAnyKey(door, kRefusalReadingSeconds);  // time to read it before the BBS redraws
  CloseDoor(door);
  return false;
}
