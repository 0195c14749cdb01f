// scores/shared_file.cpp: locked reading and whole replacement of shared files.
#include "scores/shared_file.h"

#include <string>

#include "scores/scores.h"

namespace {

// Each reopening follows a save that another node finished meanwhile; more of
// them than this in a row is a conflict like any other.
constexpr int kMostReopenings = 50;

}  // namespace

host::File OpenScoreFile(host::Sharing sharing) {
  for (int attempt = 0; attempt < kMostReopenings; ++attempt) {
    host::File file = host::File::Open(kScoreFileName, host::Access::Read, sharing, kLockWaitMs);
    if (file.IsNamedBy(kScoreFileName)) return file;
  }
  throw host::DosError(host::kPermissionDenied, std::string("sharing conflict on ") + kScoreFileName +
                                                    ": replaced again and again");
}

host::File ReplaceWhole(std::string_view path, std::string_view bytes) {
  const std::string target = host::ReplacementTarget(path);
  // Whoever writes here holds the score file's lock, so one name will do, and
  // one left by a node that died half way is simply written over.
  const std::string beside = target + ".new";
  host::File file = host::File::Open(beside, host::Access::WriteNew, host::Sharing::DenyReadWrite,
                                     kLockWaitMs);
  file.Write(bytes);
  file.Sync();
  host::RenameOver(beside, target);
  return file;
}
