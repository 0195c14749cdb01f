// league/settings.cpp: reading JPLEAGUE.CFG.
#include "league/settings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "host/access.h"
#include "host/files.h"

namespace {

class Reader {
 public:
  Reader(std::string_view file_name, LeagueCommand command) : file_(file_name), command_(command) {}

  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw SettingsError(file_ + " line " + std::to_string(line) + ": " + what);
  }

  void Take(int line, const std::string& key, const std::string& value) {
    static const char* const kKeys[] = {"league", "address", "hub", "outbound", "inbound", "key",
                                        "ansi_bulletin", "text_bulletin", "grace_days", "member", "champions"};
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) Fail(line, "unknown key '" + key + "'");
    if (key == "member") {
      Member(line, value);
      return;
    }
    if (seen_.count(key)) Fail(line, "'" + key + "' is given twice (first on line " + std::to_string(seen_[key]) + ")");
    seen_[key] = line;
    if (key == "league") League(line, value);
    else if (key == "address") s_.address = Address(line, key, value);
    else if (key == "hub") s_.hub = Address(line, key, value);
    else if (key == "outbound") s_.outbound = value;
    else if (key == "inbound") s_.inbound = value;
    else if (key == "key") s_.key = Secret(line, key, value);
    else if (key == "ansi_bulletin") s_.ansiBulletin = value;
    else if (key == "text_bulletin") s_.textBulletin = value;
    else if (key == "grace_days") Grace(line, value);
    else if (key == "champions") Champions(line, value);
  }

  LeagueSettings Finish() {
    Require("league");
    Require("address");
    Require("hub");
    if (command_ != LeagueCommand::Import) Require("outbound");
    if (command_ != LeagueCommand::Export) Require("inbound");
    if (command_ != LeagueCommand::Hub) Require("key");
    if (command_ == LeagueCommand::Hub && s_.members.empty())
      throw SettingsError(file_ + ": no 'member' line: the hub needs one per board of the league");
    if (command_ == LeagueCommand::Hub && s_.address != s_.hub)
      throw SettingsError(file_ + " line " + std::to_string(seen_["address"]) +
                          ": 'address' is not the 'hub' address; only the hub runs this command");
    if (command_ == LeagueCommand::Hub)
      for (const LeagueMember& m : s_.members)
        if (m.address.zone != s_.hub.zone)
          throw SettingsError(file_ + ": member " + AddressText(m.address) +
                              " is not in the hub's zone; the outbound serves one zone");
    return s_;
  }

 private:
  void Require(const std::string& key) {
    if (!seen_.count(key)) throw SettingsError(file_ + ": the key '" + key + "' is missing");
  }

  void League(int line, const std::string& value) {
    const bool ok = !value.empty() && value.size() <= 8 &&
                    std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isalnum(c); });
    if (!ok) Fail(line, "'league' must be 1 to 8 letters or digits");
    for (char c : value) s_.league += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }

  FtnAddress Address(int line, const std::string& key, std::string_view value) const {
    const auto address = ParseFtnAddress(value);
    if (!address) Fail(line, "'" + key + "' is not an address of the form zone:net/node");
    return *address;
  }

  std::string Secret(int line, const std::string& key, const std::string& value) const {
    if (value.size() < kShortestKey) Fail(line, "the " + key + " is shorter than 16 bytes");
    return value;
  }

  void Grace(int line, const std::string& value) {
    const bool ok = !value.empty() && value.size() <= 2 &&
                    std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!ok) Fail(line, "'grace_days' must be a number of days from 0 to 99");
    s_.graceDays = std::stoi(value);
  }

  // "all", or the members' addresses separated by blanks.
  void Champions(int line, const std::string& value) {
    if (value == "all") {
      s_.championsToAll = true;
      return;
    }
    std::istringstream words(value);
    for (std::string word; words >> word;) s_.championsTo.push_back(Address(line, "champions", word));
    if (s_.championsTo.empty()) Fail(line, "'champions' must be 'all' or members' addresses");
  }

  void Member(int line, const std::string& value) {
    const auto blank = value.find_first_of(" \t");
    if (blank == std::string::npos) Fail(line, "'member' must be an address and a key: member = ADDRESS KEY");
    const FtnAddress address = Address(line, "member", value.substr(0, blank));
    const std::string key = Secret(line, "member's key", value.substr(value.find_first_not_of(" \t\r", blank)));
    for (const LeagueMember& m : s_.members)
      if (m.address == address) Fail(line, "member " + AddressText(address) + " is listed twice");
    s_.members.push_back({address, key});
  }

  std::string file_;
  LeagueCommand command_;
  LeagueSettings s_;
  std::map<std::string, int> seen_;
};

}  // namespace

bool LeagueSettings::SendsChampionsTo(FtnAddress member) const {
  return championsToAll || std::find(championsTo.begin(), championsTo.end(), member) != championsTo.end();
}

LeagueSettings ParseSettings(std::string_view text, std::string_view file_name, LeagueCommand command) {
  Reader reader(file_name, command);
  for (const SettingsLine& line : SettingsLines(text)) {
    if (!line.keyValue) reader.Fail(line.number, "not of the form key = value");
    reader.Take(line.number, line.key, line.value);
  }
  return reader.Finish();
}

namespace {

// A league's settings are a few dozen lines; anything far larger is not them.
constexpr std::size_t kMostSettingsBytes = 1 << 20;

}  // namespace

LeagueSettings ReadSettings(std::string_view path, LeagueCommand command) {
  // As a drop file is read: a FIFO must not hold a run up, nor another
  // user's link show what it points to in a settings error.
  std::string text;
  try {
    text = host::ReadRegularFileOrOwnLink(path, kMostSettingsBytes);
  } catch (const host::DosError& e) {
    throw SettingsError(std::string(path) + ": cannot read the league's settings file (" + e.what() + ")");
  }
  // The file holds the secrets that sign the league's files.
  if (host::OpenToOthers(path))
    throw SettingsError(std::string(path) + ": holds the league's keys, so others must not read it: " +
                        host::CommandClosingToOthers(path));
  return ParseSettings(text, path, command);
}
