// league/inbound.cpp: reading the inbound, moving files aside, the log, days.
#include "league/inbound.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/clock.h"
#include "host/files.h"
#include "league/results.h"
#include "scores/dayofwk.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened counts as the league's, so that reading it
// reports the failure; so does one cut short before its first bytes end.
bool StartsAsLeagueFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::string start(kLeagueFileStart.size(), '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(in.gcount()));
  return kLeagueFileStart.starts_with(start);
}

}  // namespace

std::vector<InboundFile> LeagueFilesIn(const std::string& inbound, FileKind kind) {
  std::vector<InboundFile> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(inbound, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code ignored;
    if (entry.is_regular_file(ignored) && IsLeagueFileName(name, kind) && StartsAsLeagueFile(entry.path()))
      files.push_back({name, entry.path().string()});
  }
  if (error) throw std::runtime_error("cannot read the inbound " + inbound + ": " + error.message());
  std::sort(files.begin(), files.end(), [](const InboundFile& a, const InboundFile& b) { return a.name < b.name; });
  return files;
}

std::optional<std::string> ReadAtMost(const std::string& path, std::size_t most_bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string bytes(most_bytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got > most_bytes) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

void MoveAside(const std::string& inbound, const InboundFile& file) {
  const fs::path aside = fs::path(inbound) / kAsideFolder;
  fs::create_directories(aside);
  fs::path target = aside / file.name;
  for (int n = 1; fs::exists(target); ++n) target = aside / (file.name + "." + std::to_string(n));
  fs::rename(file.path, target);
}

void LogLine(const std::string& text) {
  host::AppendLine(kLogFileName, host::DateText() + " " + host::TimeText() + " " + text);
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
