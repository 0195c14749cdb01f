// webscores/jpscores.cpp: the command line of jpscores, run from the door's
// directory by cron or a web hook.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "common/version.h"
#include "host/access.h"
#include "host/files.h"
#include "webscores/webscores.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: jpscores html [-o FILE]   the scoreboard as a web page\n"
    "       jpscores json [-o FILE]   the scoreboard as JSON\n"
    "       jpscores hof-ansi [-o FILE]   the hall of fame as an ANSI bulletin\n"
    "       jpscores hof-text [-o FILE]   the hall of fame as a plain-text bulletin\n"
    "       jpscores --version\n"
    "Run it in the door's directory; it reads JACKPOTR.SCO and JACKPOTR.HOF there\n"
    "and writes to standard output, or replaces FILE whole.\n";

struct Request {
  std::string format;  // "html", "json", "hof-ansi" or "hof-text"
  bool Bulletin() const { return format == "hof-ansi" || format == "hof-text"; }
  std::string output;  // "" for standard output
};

std::optional<Request> ReadArguments(const std::vector<std::string>& args) {
  Request request;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size() && !args[i + 1].empty() && request.output.empty()) {
      request.output = args[++i];
    } else if ((args[i] == "html" || args[i] == "json" || args[i] == "hof-ansi" || args[i] == "hof-text") &&
               request.format.empty()) {
      request.format = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (request.format.empty()) return std::nullopt;
  return request;
}

// What went wrong with the score file, in the words the door's log uses.
std::string ScoreFileProblem(const host::DosError& e) {
  if (e.number() == host::kFileNotFound)
    return std::string("Error: ") + kScoreFileName + " file not found; run jpscores in the door's directory";
  if (e.number() == host::kPermissionDenied)
    return std::string("ERROR: ") + kScoreFileName + " (LOCKED by another process): " + e.what();
  return std::string(e.what()) + " (error " + std::to_string(e.number()) + ")";
}

// An output that would land on the score file or the hall of fame (any
// letter case, a link) would lose the week's players or the past weeks. A
// link that is not to be followed is no way there: the replacement refuses it.
bool IsTheFile(const std::string& output, const char* file_name) {
  std::error_code error;
  try {
    return std::filesystem::equivalent(host::ReplacementTarget(output), host::ResolvePath(file_name), error);
  } catch (const host::LinkRefused&) {
    return false;
  }
}

bool WriteOut(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

// The hall of fame's bulletins: a damaged file leaves the last good
// bulletin in place rather than an empty one.
int WriteBulletin(const Request& request) {
  std::vector<FamedWeek> weeks;
  try {
    weeks = ReadHallOfFame();
  } catch (const host::DosError& e) {
    std::cerr << "jpscores: " << e.what() << "; the bulletin is left as it was\n";
    return kExitFailure;
  }
  const std::string bytes =
      request.format == "hof-ansi" ? HallOfFameAnsiBulletin(weeks) : HallOfFameTextBulletin(weeks);
  if (request.output.empty()) {
    if (WriteOut(bytes)) return 0;
    std::cerr << "jpscores: cannot write to standard output\n";
    return kExitFailure;
  }
  try {
    host::ReplaceWhole(request.output, bytes, host::Flush::No).Close();
  } catch (const host::DosError& e) {
    std::cerr << "jpscores: cannot write " << request.output << ": " << e.what() << "\n";
    return kExitFailure;
  }
  return 0;
}

}  // namespace

HallOfFame ReadHallOfFameForWeb() {
  HallOfFame fame;
  try {
    fame.weeks = ReadHallOfFame();
  } catch (const host::DosError& e) {
    fame.problem = e.what();
  }
  return fame;
}

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << VersionLine("jpscores") << "\n";
    return 0;
  }
  const std::optional<Request> request = ReadArguments(args);
  if (!request) {
    std::cerr << kUsage;
    return kExitUsage;
  }

  if (!request->output.empty() && IsTheFile(request->output, kScoreFileName)) {
    std::cerr << "jpscores: " << request->output << " is the score file; give another output file\n";
    return kExitUsage;
  }
  if (!request->output.empty() && IsTheFile(request->output, kHallOfFameFileName)) {
    std::cerr << "jpscores: " << request->output << " is the hall of fame; give another output file\n";
    return kExitUsage;
  }

  if (request->Bulletin()) return WriteBulletin(*request);

  ScoreFileContents contents;
  try {
    contents = ReadScoreFileShared();  // the lock is let go before anything is built
  } catch (const host::DosError& e) {
    std::cerr << "jpscores: " << ScoreFileProblem(e) << "\n";
    return kExitFailure;
  }

  const HallOfFame fame = ReadHallOfFameForWeb();
  if (!fame.problem.empty())
    std::cerr << "jpscores: " << fame.problem
              << (request->format == "json" ? "; hallOfFame is left empty\n"
                                            : "; the page says the hall of fame is not available\n");
  std::string bytes;
  if (request->format == "json") {
    bytes = ScoreboardJson(contents, fame);
  } else {
    const LeagueBulletin league = ReadLeagueBulletin();
    if (!league.problem.empty())
      std::cerr << "jpscores: " << league.problem << "; the page says the league bulletin is not available\n";
    bytes = ScoreboardPage(contents, league, fame);
  }

  if (request->output.empty()) {
    if (WriteOut(bytes)) return 0;
    std::cerr << "jpscores: cannot write to standard output\n";
    return kExitFailure;
  }
  // The page and the JSON are for everyone: a web server of another user and
  // group reads them, whatever the umask of the BBS and the old file's mode.
  // The mode is set on the new file itself, never through its name.
  try {
    const host::File page = host::ReplaceWhole(request->output, bytes, host::Flush::No);
    if (const std::string problem = host::MakeReadableByAll(page); !problem.empty()) {
      std::cerr << "jpscores: cannot make " << request->output << " readable by all: " << problem << "\n";
      return kExitFailure;
    }
  } catch (const host::DosError& e) {
    std::cerr << "jpscores: cannot write " << request->output << ": " << e.what() << "\n";
    return kExitFailure;
  }
  return 0;
}

}  // namespace

// Whatever fails on the way (no descriptor left to read a folder, no memory)
// is a line and a failed run: the old output stays, as with any failure.
int RunJpscores(const std::vector<std::string>& args) {
  try {
    return Run(args);
  } catch (const std::exception& e) {
    std::cerr << "jpscores: " << e.what() << "\n";
    return kExitFailure;
  }
}
