// webscores/league.cpp: the league's ANSI bulletin, named by JPLEAGUE.CFG.
#include <filesystem>
#include <system_error>

#include "host/files.h"
#include "webscores/webscores.h"

namespace {

constexpr const char* kLeagueConfigName = "JPLEAGUE.CFG";
// A league bulletin of fifty boards is a few kilobytes; anything far larger
// is not one.
constexpr std::size_t kLargestBulletin = 1 << 20;

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string ReadWhole(const std::string& path, std::size_t limit) {
  host::File file = host::File::Open(path, host::Access::Read, host::Sharing::Compatibility);
  std::string bytes;
  char buffer[65536];
  while (const std::size_t n = file.Read(buffer, sizeof buffer)) {
    bytes.append(buffer, n);
    if (bytes.size() > limit) throw host::DosError(0, "larger than " + std::to_string(limit) + " bytes");
  }
  return bytes;
}

}  // namespace

std::string AnsiBulletinSetting(std::string_view config_text) {
  std::string value;
  while (!config_text.empty()) {
    const auto end = config_text.find('\n');
    std::string_view line = config_text.substr(0, end);
    config_text = end == std::string_view::npos ? std::string_view{} : config_text.substr(end + 1);
    // As jpleague reads it: a comment is a whole line that starts with "#".
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || Trimmed(line.substr(0, equals)) != "ansi_bulletin") continue;
    value = std::string(Trimmed(line.substr(equals + 1)));  // a later line wins
  }
  return value;
}

LeagueBulletin ReadLeagueBulletin() {
  LeagueBulletin league;
  // Most boards are in no league: told without an exception, since the first
  // one a static program throws costs more than the rest of the page.
  std::error_code error;
  if (!std::filesystem::exists(host::ResolvePath(kLeagueConfigName), error) && !error) return league;
  std::string config;
  try {
    config = ReadWhole(kLeagueConfigName, kLargestBulletin);
  } catch (const host::DosError& e) {
    if (e.number() == host::kFileNotFound || e.number() == host::kPathNotFound) return league;  // no league
    league.configured = true;
    league.problem = std::string("cannot read ") + kLeagueConfigName + ": " + e.what();
    return league;
  }
  league.configured = true;
  const std::string path = AnsiBulletinSetting(config);
  if (path.empty()) {
    league.problem = std::string(kLeagueConfigName) + " names no ansi_bulletin";
    return league;
  }
  try {
    league.bytes = ReadWhole(path, kLargestBulletin);
  } catch (const host::DosError& e) {
    league.problem = "league bulletin " + path + ": " + e.what();
  }
  return league;
}
