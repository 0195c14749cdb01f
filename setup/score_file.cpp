// setup/score_file.cpp: the score file a new installation starts with.
#include <string>

#include "host/files.h"
#include "host/process.h"
#include "pc/pc.h"
#include "setup/setup.h"

std::string InitialScoreFile() {
  // Next reset day 0 (so the first visit resets the week), the jackpot's
  // starting pot, and empty all-time, last-week and jackpot-winner records.
  return "0 \r\n"
         "100000000 \r\n"
         "\"\",\"\",0\r\n"
         "\"\",0\r\n"
         "\"\",\"\",0\r\n";
}

// How long jpsetup waits for a node's save to let go of the lock.
constexpr int kSetupLockWaitMs = 2000;

bool CreateScoreFileIfMissing() {
  if (pc::FileExists("JackPotr.SCO")) return false;
  // Under the game's write lock, opened without truncation: should a file
  // have appeared since the look, it is left as it is.
  host::File lock =
      host::TakeLockFile(kScoreLockFileName, kScoreFileName, host::Sharing::DenyReadWrite, kSetupLockWaitMs);
  host::File file = host::File::Open(kScoreFileName, host::Access::ReadWrite, host::Sharing::Compatibility);
  if (!file.ReadAll().empty()) return false;
  // In a folder the nodes' group shares, every node's user must replace it.
  host::ShareWithGroup(file, true);
  file.Write(InitialScoreFile());
  file.Close();
  CreateHallOfFameIfMissing();
  return true;
}

bool CreateHallOfFameIfMissing() {
  if (pc::FileExists(kHallOfFameFileName)) return false;
  return host::CreateExclusive(kHallOfFameFileName, "");
}
