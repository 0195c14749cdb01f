// scores/shared_file.cpp: locked reading and whole replacement of shared files.
#include "scores/shared_file.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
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

host::File ReplaceWhole(std::string_view path, std::string_view bytes, Flush flush) {
  const std::string target = host::ReplacementTarget(path);
  // Whoever writes here holds the score file's lock, so one name will do; one
  // left by a node that died half way (perhaps another user's) goes first.
  const std::string beside = target + ".new";
  std::error_code ignored;
  std::filesystem::remove(beside, ignored);
  host::File file = host::File::Open(beside, host::Access::WriteNew, host::Sharing::DenyReadWrite,
                                     kLockWaitMs);
  try {
    file.Write(bytes);
    if (flush == Flush::ToDisk) file.Sync();
    host::RenameOver(file, target);
  } catch (const host::DosError&) {
    std::filesystem::remove(beside, ignored);  // the old file stays as it was
    throw;
  }
  return file;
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
  // Runs from cron and from a web hook may replace the same file at once, and
  // they share its one name beside it: they take turns on its directory. When
  // no turn can be had (an unreadable directory, a run stuck for long) the
  // file is replaced all the same.
  constexpr int kTurnWaitMs = 10000;  // runs take milliseconds; cron and hooks can wait
  const std::filesystem::path folder = std::filesystem::path(host::ReplacementTarget(path)).parent_path();
  std::optional<host::File> turn;
  try {
    turn = host::File::Open(folder.empty() ? "." : folder.string(), host::Access::Read,
                            host::Sharing::DenyReadWrite, kTurnWaitMs);
  } catch (const host::DosError&) {
  }
  ReplaceWhole(path, bytes, Flush::No).Close();
}
