// setup/new_season.cpp: a new season. The score file goes into an archive
// beside it and a fresh one takes its place, both while holding the lock a
// saving node takes, so no node's save lands in the old season's file after
// it was archived or is lost between the two. The hall of fame stays.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "host/clock.h"
#include "host/files.h"
#include "host/process.h"
#include "pc/pc.h"
#include "setup/setup.h"

namespace {

// As long as jpscores and jpleague wait: a save takes milliseconds, so a
// longer hold is a node stopped or stuck, which the sysop should look at.
constexpr int kLockWaitMs = 2000;

// The saving nodes' lock (the lock file's exclusive lock, never the score
// file's own), held while the season changes.
host::File LockScoreFile() {
  return host::TakeLockFile(kScoreLockFileName, kScoreFileName, host::Sharing::DenyReadWrite, kLockWaitMs);
}

// "JACKPOTR-19950320.SCO" by today's date; "JACKPOTR-19950320-2.SCO" and
// on when a season already ended today. Created exclusively, never over a file.
std::string Archive(std::string_view bytes) {
  const std::string today = host::DateText();  // MM-DD-YYYY
  const std::string stem = "JACKPOTR-" + today.substr(6, 4) + today.substr(0, 2) + today.substr(3, 2);
  for (int n = 1;; ++n) {
    const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".SCO";
    if (!pc::FileExists(name) && host::CreateExclusive(name, bytes)) return name;
  }
}

void RemoveArchive(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}

}  // namespace

bool IsNewSeasonCommand(const std::vector<std::string>& args) {
  return !args.empty() && args[0] == "--new-season";
}

NewSeason StartNewSeason() {
  NewSeason season;
  season.hallOfFameCreated = CreateHallOfFameIfMissing();
  if (!pc::FileExists(kScoreFileName)) {
    season.freshFile = CreateScoreFileIfMissing();
    return season;
  }
  for (;;) {
    const host::File hold = LockScoreFile();
    // Never another user's file through a link: root's archive would copy it.
    season.archive = Archive(host::ReadRegularFileOrOwnLink(kScoreFileName, kMostScoreFileBytes));
    try {
      host::ReplaceWhole(kScoreFileName, InitialScoreFile(), host::Flush::ToDisk, &hold).Close();
      season.freshFile = true;
      return season;
    } catch (const host::LockFileReplaced&) {
      // The lock file left its name while held: a node may have saved under
      // the new one since the archive was made, so archive what is there now.
      RemoveArchive(season.archive);
    } catch (...) {
      RemoveArchive(season.archive);  // the season goes on in the file as it was
      throw;
    }
  }
}

std::string NewSeasonSummary(const NewSeason& season) {
  std::error_code error;
  auto where = [&](const std::string& name) { return std::filesystem::absolute(name, error).string(); };
  std::string text = season.archive.empty() ? std::string("no score file to archive")
                                            : where(kScoreFileName) + " archived as " + where(season.archive);
  if (season.freshFile) text += "; a fresh " + where(kScoreFileName) + " begins the season";
  text += season.hallOfFameCreated ? "; an empty hall of fame " : "; the hall of fame ";
  return text + where(kHallOfFameFileName) + (season.hallOfFameCreated ? " begun" : " kept");
}

int RunNewSeason(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fputs("usage: jpsetup --new-season   (in the door's directory)\n", stderr);
    return 2;
  }
  // A folder of neither file is no door's: a season begun there would leave
  // the board's own untouched while saying it was reset.
  if (!pc::FileExists(kScoreFileName) && !pc::FileExists(kDefaultConfigFileName)) {
    std::fprintf(stderr, "jpsetup: no new season: %s holds neither %s nor %s; run it in the door's directory\n",
                 host::CurrentDirectoryPath().c_str(), kScoreFileName, kDefaultConfigFileName);
    return 1;
  }
  try {
    std::printf("jpsetup: new season: %s\n", NewSeasonSummary(StartNewSeason()).c_str());
    return 0;
  } catch (const host::DosError& e) {
    std::fprintf(stderr, "jpsetup: no new season (DOS error %d): %s; the score file is as it was\n", e.number(),
                 e.what());
    return 1;
  }
}
