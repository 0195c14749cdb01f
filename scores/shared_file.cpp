// scores/shared_file.cpp: locked reading and whole replacement of shared files.
#include "scores/shared_file.h"

#include <string>

#include "scores/scores.h"

host::File LockScoreFile(host::Sharing sharing, int wait_ms) {
  return host::TakeLockFile(kScoreLockFileName, kScoreFileName, sharing, wait_ms);
}

LockedScoreFile ReadLockedScoreFile(host::Sharing sharing, int wait_ms) {
  return ReadLockedScoreFile(host::File(), sharing, wait_ms);
}

LockedScoreFile ReadLockedScoreFile(host::File lock, host::Sharing sharing, int wait_ms) {
  LockedScoreFile locked{host::TakeLockFile(kScoreLockFileName, kScoreFileName, sharing, wait_ms, std::move(lock)), {}, {}};
  // The lock is on the file at the lock file's name, which every saver
  // locks, so the score file opened under it is the latest one.
  locked.bytes = ReadScoreFileBytes(&locked.read);
  return locked;
}

std::string ReadScoreFileBytes(host::FileIdentity* read) {
  // As a drop file is read: what reaches the log or standard error of a
  // file it cannot parse must not come from another user's file.
  return host::ReadRegularFileOrOwnLink(kScoreFileName, kMostScoreFileBytes, read);
}

ScoreFileContents ReadScoreFileShared() {
  // A program beside the door that may not use the lock file (jpscores as a
  // web server's user, where the score file is readable to it) reads without
  // the lock: the file is only ever replaced whole, so it reads a whole file.
  // In a folder with no score file no lock file is made either.
  if (!host::FindFirst(kScoreFileName))
    throw host::DosError(host::kFileNotFound, std::string("cannot open ") + kScoreFileName + ": no such file");
  std::string bytes;
  try {
    bytes = ReadLockedScoreFile(host::Sharing::DenyWrite, kLockWaitMs).bytes;
  } catch (const host::DosError& e) {
    if (e.number() != host::kPathFileAccessError) throw;
    bytes = ReadScoreFileBytes();
  }
  return ParseScoreFile(bytes);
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
