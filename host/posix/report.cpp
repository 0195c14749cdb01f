// host/posix/report.cpp: standard error for the reports at exit.
#include <sys/stat.h>
#include <unistd.h>

#include "host/standard_error.h"

namespace host::standard_error {
namespace {

bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool Available() { return true; }  // a write to a closed descriptor fails harmlessly

bool SharesStandardStreams() {
  return SameFile(STDERR_FILENO, STDOUT_FILENO) || SameFile(STDERR_FILENO, STDIN_FILENO);
}

void Write(std::string_view text) { [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size()); }

}  // namespace host::standard_error
