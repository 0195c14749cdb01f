// host/process.cpp: process id and exclusive creation.
#include "host/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/files.h"

namespace host {

int ProcessId() { return static_cast<int>(getpid()); }

bool CreateExclusive(std::string_view path, std::string_view bytes) {
  const std::string name(path);
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw DosError(DosNumberOfErrno(errno), "cannot create " + name);
  }
  const ssize_t written = write(fd, bytes.data(), bytes.size());
  const int err = errno;
  close(fd);
  if (written != static_cast<ssize_t>(bytes.size())) {
    unlink(name.c_str());
    throw DosError(DosNumberOfErrno(err), "cannot write " + name);
  }
  return true;
}

}  // namespace host
