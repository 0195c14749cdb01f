// league/settings.h: JPLEAGUE.CFG, plain text, one "key = value" a line,
// "#" starting a comment line. The secrets in it are never shown: messages
// name the key and the line, never a value.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "league/address.h"
#include "league/errors.h"

constexpr const char* kSettingsFileName = "JPLEAGUE.CFG";
constexpr std::size_t kShortestKey = 16;

struct LeagueMember {
  FtnAddress address;
  std::string key;
};

struct LeagueSettings {
  std::string league;          // 1-8 letters or digits, kept in capitals
  FtnAddress address;          // this board
  FtnAddress hub;
  std::string outbound;        // the mailer's outbound for the hub's zone
  std::string inbound;         // the mailer's secure inbound
  std::string key;             // shared with the hub
  std::string ansiBulletin, textBulletin;  // empty: not written
  int graceDays = 3;
  std::vector<LeagueMember> members;       // at the hub
  // At the hub: the members whose jpleague reads the champions (a league
  // board of version 2); every member when championsToAll.
  bool championsToAll = false;
  std::vector<FtnAddress> championsTo;
  bool SendsChampionsTo(FtnAddress member) const;
};

// What each command needs from the file.
enum class LeagueCommand { Export, Hub, Import };

// One line of a settings text as every reader of the file takes it: blank
// lines and "#" comment lines are left out, key and value are trimmed.
struct SettingsLine {
  int number = 0;           // from 1
  bool keyValue = false;    // false: the line is not of the form key = value
  std::string key, value;
};
std::vector<SettingsLine> SettingsLines(std::string_view text);

// Reads the text of a settings file named file_name (for messages); throws
// SettingsError naming the key and line of what is missing or wrong.
LeagueSettings ParseSettings(std::string_view text, std::string_view file_name, LeagueCommand command);
// Reads the file at path; a missing file, or one that others than its owner
// and group may read, is a SettingsError too.
LeagueSettings ReadSettings(std::string_view path, LeagueCommand command);
