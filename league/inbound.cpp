// league/inbound.cpp: reading the inbound, moving files aside, the log, days.
#include "league/inbound.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "common/format.h"
#include "host/clock.h"
#include "host/files.h"
#include "league/errors.h"
#include "league/results.h"
#include "scores/dayofwk.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened counts as the league's, so that reading it
// reports the failure; so does one cut short before its first bytes end.
bool StartsAsLeagueFile(const std::string& path) {
  try {
    host::File file = host::OpenRegularFile(path);
    std::string start(kLeagueFileStart.size(), '\0');
    start.resize(file.Read(start.data(), start.size()));
    return kLeagueFileStart.starts_with(start);
  } catch (const host::DosError&) {
    return true;
  }
}

}  // namespace

std::vector<InboundFile> LeagueFilesIn(const std::string& inbound, FileKind kind) {
  std::vector<InboundFile> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(inbound, error)) {
    const std::string name = entry.path().filename().string();
    if (IsLeagueFileName(name, kind) && StartsAsLeagueFile(entry.path().string()))
      files.push_back({name, entry.path().string()});
  }
  if (error) throw LeagueError("cannot read the inbound " + inbound + ": " + error.message());
  std::sort(files.begin(), files.end(), [](const InboundFile& a, const InboundFile& b) { return a.name < b.name; });
  return files;
}

InboundBytes ReadInboundFile(const InboundFile& file, std::size_t most_bytes) {
  InboundBytes read;
  try {
    host::File opened = host::OpenRegularFile(file.path);
    read.bytes.resize(most_bytes + 1);
    read.bytes.resize(opened.Read(read.bytes.data(), read.bytes.size()));
  } catch (const host::DosError& e) {
    read.bytes.clear();
    read.refusal = std::string("cannot be read: ") + e.what();
    return read;
  }
  if (read.bytes.size() > most_bytes) {
    read.bytes.clear();
    read.refusal = "larger than " + std::to_string(most_bytes) + " bytes";
  }
  return read;
}

void PrepareAside(const std::string& inbound) {
  try {
    host::MakeRealDirectory((fs::path(inbound) / kAsideFolder).string());
  } catch (const host::DosError& e) {
    throw LeagueError(std::string("cannot keep read files aside: ") + e.what());
  }
}

void MoveAside(const std::string& inbound, const InboundFile& file) {
  host::MoveIntoFolder(file.path, (fs::path(inbound) / kAsideFolder).string(), file.name);
}

void LogLine(const std::string& text) {
  // Refusals quote what other boards sent: a CR or LF there would end the
  // entry and start a forged one.
  host::AppendLine(kLogFileName, host::DateText() + " " + host::TimeText() + " " + WithoutControlCharacters(text));
}

std::string DateOfDay(std::int32_t day_number) {
  using namespace std::chrono;
  constexpr std::int32_t kFirstOfYearOne = 366;  // DayNumber("01-01-0001")
  const year_month_day date{sys_days{year{1} / January / 1} + days{day_number - kFirstOfYearOne}};
  char text[32];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

std::int32_t WeekStart(std::int32_t day_number) { return NextResetDay(day_number) - 7; }

std::int32_t Today() { return DayNumber(host::DateText()); }
