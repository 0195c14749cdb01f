// host/posix/report.cpp
#include "host/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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

bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void ReportAtExit(const std::string& text) { reports().lines.push_back(text); }

void MarkStandardStreamsAsCaller() { reports().stdio_is_caller = true; }

void WriteReports() {
  auto& r = reports();
  if (r.lines.empty()) return;
  if (r.stdio_is_caller && (SameFile(STDERR_FILENO, STDOUT_FILENO) || SameFile(STDERR_FILENO, STDIN_FILENO)))
    return;
  for (const auto& line : r.lines) {
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
  }
  r.lines.clear();
}

}  // namespace host
