// host/report.cpp: the reports kept for the end, written to standard error
// unless that is the caller's line.
#include "host/report.h"

#include <vector>

#include "host/standard_error.h"

namespace host {
namespace {

struct Reports {
  std::vector<std::string> lines;
  bool stdio_is_caller = false;
};

Reports& reports() {
  static Reports r;
  return r;
}

}  // namespace

void ReportAtExit(const std::string& text) { reports().lines.push_back(text); }

void MarkStandardStreamsAsCaller() { reports().stdio_is_caller = true; }

void WriteReports() {
  auto& r = reports();
  if (r.lines.empty() || !standard_error::Available()) return;
  if (r.stdio_is_caller && standard_error::SharesStandardStreams()) return;
  for (const auto& line : r.lines) standard_error::Write(line + "\n");
  r.lines.clear();
}

}  // namespace host
