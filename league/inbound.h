// league/inbound.h: what the hub and the members take from the mailer's
// inbound: only files under their final names (a file still arriving has a
// temporary one), each moved aside once read, so none is read twice; and the
// days and weeks the league counts in, and its log of refused files.
#pragma once
#include <cstdint>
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
// An entry of such a name that cannot be read (a link, a FIFO, a directory, a
// file we may not open) is listed, so that reading it refuses it.
std::vector<InboundFile> LeagueFilesIn(const std::string& inbound, FileKind kind);
// What reading an inbound file gave: its bytes, or why it is refused.
struct InboundBytes {
  std::string bytes;
  std::string refusal;  // empty when read
};
// Only a regular file is read, never through a link; one larger than
// most_bytes is refused too.
InboundBytes ReadInboundFile(const InboundFile& file, std::size_t most_bytes);
// Makes the inbound's aside folder unless it is there; throws LeagueError
// when something else is in its place (a link would send the files into a
// folder that is not the league's).
void PrepareAside(const std::string& inbound);
// Moves the file into the inbound's aside folder (a name already there gets
// ".1", ".2", ... added); never through a link in the folder's place.
void MoveAside(const std::string& inbound, const InboundFile& file);
// One line in the league's log: date, time, the text.
void LogLine(const std::string& text);

// The date text of a day number, and the Monday on or before a day.
std::string DateOfDay(std::int32_t day_number);
std::int32_t WeekStart(std::int32_t day_number);
// Today's day number by this machine's clock.
std::int32_t Today();
