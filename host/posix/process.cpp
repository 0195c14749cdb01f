// host/posix/process.cpp: process id, exclusive creation, the program's
// folder, a file's group and the door folder's start script.
//
// Our process id; a file created only when no file of its name exists (O_EXCL), as a mailer's busy
// flag must be; the folder of the running program, a file's group (by name from /etc/group) and
// whether a folder is another user's, for `jpsetup --init`.
#include "host/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/posix/effective_user.h"

namespace host {

int ProcessId() { return static_cast<int>(getpid()); }

void WriteStandardOutputAsBytes() {}  // no text mode here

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

std::string OwnProgramDirectory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}

// The group's number from /etc/group, or the number itself. Read here, not
// through the C library: a static program's name service would need the
// shared libraries of the glibc it was built with.
static std::optional<gid_t> GroupNumber(const std::string& group) {
  if (!group.empty() && group.find_first_not_of("0123456789") == std::string::npos)
    return static_cast<gid_t>(std::stoul(group));
  std::ifstream file("/etc/group");
  for (std::string line; std::getline(file, line);) {
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos || line.compare(0, first, group) != 0 ||
        first != group.size())
      continue;
    try {
      return static_cast<gid_t>(std::stoul(line.substr(second + 1)));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Whether this process acts as a member of the group.
static bool InGroupNow(gid_t group) {
  if (getegid() == group) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(count, 0), group) != groups.begin() + std::max(count, 0);
}

void ChangeGroup(std::string_view path, std::string_view group) {
  const std::string name(path), group_name(group);
  const std::optional<gid_t> number = GroupNumber(group_name);
  if (!number) throw DosError(kFileNotFound, "no group named '" + group_name + "' in /etc/group");
  if (chown(name.c_str(), static_cast<uid_t>(-1), *number) != 0) {
    const int why = errno;
    std::string text = "cannot give " + name + " to the group '" + group_name + "' (" + strerror(why) + ")";
    // A member who joined since logging in is not one to this process yet.
    if (why == EPERM && geteuid() != 0 && !InGroupNow(*number))
      text += ": the user " + UserName(geteuid()) + " is not in that group in this session (join it, then log in again)";
    throw DosError(DosNumberOfErrno(why), text);
  }
}

std::string ForeignOwnerProblem(std::string_view path) {
  const std::string name(path);
  struct stat st {};
  if (lstat(name.c_str(), &st) != 0) return {};
  if (st.st_uid == geteuid()) return {};
  return name + " belongs to the user " + UserName(st.st_uid) + ", not to " + UserName(geteuid()) +
         " who runs jpsetup: its owner could later swap the start script or the programs the BBS runs; "
         "give a directory of your own";
}

// A shell script run from the door folder, the programs linked into it.
DoorFolderForm DoorFolderFormFor(std::string_view) {
  return {"run-jackpotr.sh",
          "#!/bin/sh\n"
          "# Starts Jackpotter! for one caller in the door directory this script lies in.\n"
          "# $1: the full path of the drop file the BBS wrote for the caller.\n"
          "cd \"$(dirname \"$0\")\" || exit 1\n"
          "# The caller's line: a DOOR32.SYS names it, and with the other drop files the\n"
          "# caller is on standard input and output when that is a socket or a\n"
          "# pseudo-terminal. Set it only to overrule the drop file (WWIV's STDIO mode):\n"
          "# JACKPOTR_CHANNEL=stdio; export JACKPOTR_CHANNEL\n"
          "# JACKPOTR_CHARSET=cp437; export JACKPOTR_CHARSET\n"
          "# JACKPOTR_PACE=9600; export JACKPOTR_PACE\n"
          "# JACKPOTR_CONSOLE=/dev/tty<N>; export JACKPOTR_CONSOLE\n"
          "exec ./jackpotr JACKPOTR.CFG \"$1\"\n",
          true, true, false, "", false};
}

}  // namespace host
