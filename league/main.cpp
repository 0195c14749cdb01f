// league/main.cpp: jpleague, the league's program beside the door: export on
// every board that plays, hub on the hub, import on every member.
#include <exception>
#include <iostream>
#include <string>

#include "common/records.h"
#include "common/version.h"
#include "host/clock.h"
#include "host/files.h"
#include "league/errors.h"
#include "league/export.h"
#include "league/hub.h"
#include "league/import.h"
#include "league/settings.h"
#include "scores/scores.h"

namespace {

// One run at a time in a directory: two exports at once would give two files
// the same sequence number, two hub runs would read the same inbound.
constexpr const char* kRunLockFileName = "JPLEAGUE.RUN";

constexpr const char* kUsage =
    "usage: jpleague [-c JPLEAGUE.CFG] export|hub|import\n"
    "       jpleague --version | --help\n"
    "  export  queue this board's results for the hub\n"
    "  hub     (on the hub) take in the boards' results, send the league board\n"
    "  import  (on a member) take in the hub's league board\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    const Option option = OptionOf(argv[1]);
    if (option == Option::Version) {
      std::cout << VersionLine("jpleague") << "\n";
      return 0;
    }
    if (option == Option::Help) {
      std::cout << kUsage;
      return 0;
    }
  }
  std::string settings_path = kSettingsFileName;
  std::string command;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-c" && i + 1 < argc) settings_path = argv[++i];
    else if (command.empty() && (arg == "export" || arg == "hub" || arg == "import")) command = arg;
    else return Usage();
  }
  if (command.empty()) return Usage();
  host::clock::ConfigureFromEnvironment();
  host::WritesFailPastSizeLimit();
  const LeagueCommand which = command == "export" ? LeagueCommand::Export
                              : command == "hub"  ? LeagueCommand::Hub
                                                  : LeagueCommand::Import;
  try {
    const LeagueSettings settings = ReadSettings(settings_path, which);
    host::File run_lock;
    try {
      // A lock file only the door's user and group may open: a lock on a file
      // others may read would let them stop every run.
      run_lock = host::TakeLockFile(kRunLockFileName, kScoreFileName, host::Sharing::DenyReadWrite, kLockWaitMs);
    } catch (const host::DosError& e) {
      throw LeagueError(std::string("cannot take ") + kRunLockFileName +
                        " (is another jpleague run at work in this directory?): " + e.what());
    }
    if (which == LeagueCommand::Export) {
      std::cout << RunExport(settings) << "\n";
    } else if (which == LeagueCommand::Hub) {
      const HubOutcome outcome = RunHub(settings);
      std::cout << outcome.Summary() << "\n";
      return outcome.queueFailures > 0 ? 1 : 0;
    } else {
      std::cout << RunImport(settings) << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "jpleague " << command << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
