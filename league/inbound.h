// league/inbound.h: what the hub and the members take from the mailer's
// inbound: only files under their final names (a file still arriving has a
// temporary one), each moved aside once read, so none is read twice; and the
// days and weeks the league counts in, and its log of refused files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/address.h"

constexpr const char* kLogFileName = "JPLEAGUE.LOG";
// Read files go here, inside the inbound.
constexpr const char* kAsideFolder = "jpleague";

struct InboundFile {
  std::string name;
  std::string path;
};

// The league files of one kind in the inbound, in name order: a name of that
// kind and the league's first bytes; files of other programs stay untouched.
std::vector<InboundFile> LeagueFilesIn(const std::string& inbound, FileKind kind);
// The file's bytes, or nothing when it is larger than most_bytes.
std::optional<std::string> ReadAtMost(const std::string& path, std::size_t most_bytes);
// Moves the file into the inbound's aside folder (a name already there gets
// ".1", ".2", ... added).
void MoveAside(const std::string& inbound, const InboundFile& file);
// One line in the league's log: date, time, the text.
void LogLine(const std::string& text);

// The date text of a day number, and the Monday on or before a day.
std::string DateOfDay(std::int32_t day_number);
std::int32_t WeekStart(std::int32_t day_number);
// Today's day number by this machine's clock.
std::int32_t Today();
