// host/posix/access.cpp: who may use a file, as the POSIX mode bits say.
//
// Who besides the owner may use a file, as the mode bits say: the league's settings must be closed
// to others (`OpenToOthers`), jpscores' page and JSON are readable by all (`MakeReadableByAll`).
#include "host/access.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace host {

bool OpenToOthers(std::string_view path) {
  struct stat status{};
  if (::stat(std::string(path).c_str(), &status) != 0) return false;
  return (status.st_mode & S_IRWXO) != 0;
}

std::string CommandClosingToOthers(std::string_view path) { return "chmod o-rwx " + std::string(path); }

namespace {
constexpr mode_t kReadableByAll = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
}

std::string MakeReadableByAll(std::string_view path) {
  if (::chmod(std::string(path).c_str(), kReadableByAll) == 0) return "";
  return std::strerror(errno);
}

std::string MakeReadableByAll(const File& file) {
  if (::fchmod(file.fd(), kReadableByAll) == 0) return "";
  return std::strerror(errno);
}

}  // namespace host
