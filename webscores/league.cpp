// webscores/league.cpp: the league's ANSI bulletin, named by JPLEAGUE.CFG.
#include <filesystem>
#include <system_error>

#include "host/files.h"
#include "league/settings.h"
#include "webscores/webscores.h"

namespace {

// A league bulletin of fifty boards is a few kilobytes; anything far larger
// is not one.
constexpr std::size_t kLargestBulletin = 1 << 20;

// As a drop file is read: a FIFO must not hold the page up, nor another
// user's link show what it points to.
std::string ReadWhole(const std::string& path, std::size_t limit) { return host::ReadRegularFileOrOwnLink(path, limit); }

}  // namespace

std::string AnsiBulletinSetting(std::string_view config_text) {
  // Only the one key is read: a line jpleague would refuse costs the page
  // nothing, and a later line wins.
  std::string value;
  for (const SettingsLine& line : SettingsLines(config_text))
    if (line.keyValue && line.key == "ansi_bulletin") value = line.value;
  return value;
}

LeagueBulletin ReadLeagueBulletin() {
  LeagueBulletin league;
  // Most boards are in no league: told without an exception, since the first
  // one a static program throws costs more than the rest of the page.
  std::error_code error;
  if (!std::filesystem::exists(host::ResolvePath(kSettingsFileName), error) && !error) return league;
  std::string config;
  try {
    config = ReadWhole(kSettingsFileName, kLargestBulletin);
  } catch (const host::DosError& e) {
    if (e.number() == host::kFileNotFound || e.number() == host::kPathNotFound) return league;  // no league
    league.configured = true;
    league.problem = std::string("cannot read ") + kSettingsFileName + ": " + e.what();
    return league;
  }
  league.configured = true;
  const std::string path = AnsiBulletinSetting(config);
  if (path.empty()) {
    league.problem = std::string(kSettingsFileName) + " names no ansi_bulletin";
    return league;
  }
  try {
    league.bytes = ReadWhole(path, kLargestBulletin);
  } catch (const host::DosError& e) {
    league.problem = "league bulletin " + path + ": " + e.what();
  }
  return league;
}
