// scores/shared_file.cpp: locked reading and whole replacement of shared files.
#include "scores/shared_file.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/clock.h"
#include "scores/scores.h"

host::File OpenScoreFile(host::Sharing sharing, int wait_ms) {
  // Each opening that finds a replaced file follows a save that another node
  // finished meanwhile; the wait for them all together is bounded.
  const std::int64_t give_up = host::NowMs() + wait_ms;
  for (;;) {
    const std::int64_t left = std::max<std::int64_t>(give_up - host::NowMs(), 0);
    host::File file = host::File::Open(kScoreFileName, host::Access::Read, sharing, static_cast<int>(left));
    if (file.IsNamedBy(kScoreFileName)) return file;
    if (left == 0)
      throw host::DosError(host::kPermissionDenied,
                           std::string("sharing conflict on ") + kScoreFileName + ": replaced again and again");
  }
}

ScoreFileContents ReadScoreFileShared() {
  return ParseScoreFile(OpenScoreFile(host::Sharing::DenyWrite, kLockWaitMs).ReadAll());
}

PlayerTable TableOf(const ScoreFileContents& contents) {
  PlayerTable table;
  for (const PlayerRecord& player : contents.players) {
    if (table.playerCount == kTableCapacity) break;
    ++table.playerCount;
    table.at(table.playerCount) = player;
  }
  return table;
}

void ReplaceFileWhole(std::string_view path, std::string_view bytes) {
  host::ReplaceWhole(path, bytes, host::Flush::No).Close();
}
