// host/posix/files.cpp: case-blind names, sharing modes as advisory locks, DOS errors.
//
// Case-blind names (a name that is there as written costs one look, and a file to be read is opened
// as written before any look-up; a look-up that had to read folders is remembered until one of them
// changes; the door looks its drop file up by the path as the BBS spelt it, not by the command
// line's capitals, which on a POSIX disk would read through every folder on the way), sharing modes
// as flock() locks (a conflict names the holder from /proc/locks), DOS error numbers 53, 57, 61,
// 70, 75, 76; the one way to replace a file whole (`ReplaceWhole`); regular files only, never
// through a link, where others may put entries (`OpenRegularFile`, `MoveIntoFolder`); the lock file
// of a shared file, which only the owner and group may open (`OpenLockFile`; root gives one it makes
// to the shared file's owner and group), locked only while it is the file at its name
// (`TakeLockFile`, and `ReplaceWhole` given the lock held checks it again before its rename); what a program must
// know of a shared file before it reads it for a later replacement, whether it is there, could be
// replaced and its lock file opened, from one look at the file and its folder (`CheckSharedFile`:
// the door's load locks the lock file it opened); what is made in a set-group-ID folder is the
// group's whatever the umask (`InGroupSharedFolder`, `ShareWithGroup`); a drop file only as a
// regular file, through a link only when the link is our user's or root's
// (`OpenRegularFileOrOwnLink`: the link's owner and target are read from the link itself, never
// from the name again), and so, bounded in size, every other file the programs read but do not
// lock (`ReadRegularFileOrOwnLink`: the score file, the hall of fame, the configuration).
#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "host/clock.h"
#include "host/posix/effective_user.h"
#include "host/wait.h"

namespace host {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A folder to read. One that is missing or closed to us holds nothing we can
// find; running out of descriptors or memory is no answer about the folder,
// and saying "not found" then would send the sysop looking for a file that is
// there.
DIR* OpenFolder(const std::string& dir) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr && (errno == EMFILE || errno == ENFILE || errno == ENOMEM)) {
    const int err = errno;
    throw DosError(DosNumberOfErrno(err), "cannot read the folder " + dir + ": " + std::strerror(err));
  }
  return d;
}

// A folder to read, as a descriptor: what OpenFolder is for readdir(), for
// a look that reads the entries straight from the kernel (opendir() would
// look at the folder first). -1 where OpenFolder gives nothing.
int OpenFolderFd(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOMEM)) {
    const int err = errno;
    throw DosError(DosNumberOfErrno(err), "cannot read the folder " + dir + ": " + std::strerror(err));
  }
  return fd;
}

// The entry of the open folder fd (closed here) whose name equals name
// without regard to case; the first in sorted order when several do, so the
// choice never depends on the disk.
std::string FindEntryIn(int fd, std::string_view name) {
  std::vector<std::string> matches;
  alignas(dirent64) char buffer[4096];  // a door's folder fits; more is read in turns
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      if (SameIgnoringCase(e->d_name, name)) matches.emplace_back(e->d_name);
      at += e->d_reclen;
    }
  }
  ::close(fd);
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}
// The same in the folder at dir.
std::string FindEntry(const std::string& dir, std::string_view name) {
  const int fd = OpenFolderFd(dir);
  return fd < 0 ? std::string() : FindEntryIn(fd, name);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// The last path whose look-up had to read a directory, the folders it
// looked in and when it began: a drop file's upper-cased path is looked up
// when its existence is tested and again when it is opened, and reading /,
// /tmp and the rest once is enough. A folder that changed since the look-up
// began (an entry added, removed or renamed changes its times; a folder put
// in its place was made since) makes the look-up run again. The folders are
// looked at only when the memory is asked, so a path looked up once costs
// nothing more; one that changed in the same clock tick as the look-up never
// counts as unchanged, so a change just after it cannot hide behind an
// equal time.
struct ResolvedPath {
  std::string dosPath, resolved;
  std::vector<std::string> folders;
  timespec started{};
  // The working directory a relative look-up began in: another one (a
  // chdir) changes no folder's times.
  dev_t cwdDev = 0;
  ino_t cwdIno = 0;
};
ResolvedPath& lastResolved() {
  static ResolvedPath last;
  return last;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool UnchangedSince(const ResolvedPath& last, const std::string& folder) {
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && Before(st.st_mtim, last.started) && Before(st.st_ctim, last.started) &&
         (folder != "." || (st.st_dev == last.cwdDev && st.st_ino == last.cwdIno));
}

void Remember(std::string_view dos_path, const std::string& resolved, std::vector<std::string> folders,
              const timespec& started) {
  ResolvedPath last{std::string(dos_path), resolved, std::move(folders), started};
  if (!resolved.starts_with('/')) {
    if (std::find(last.folders.begin(), last.folders.end(), ".") == last.folders.end()) last.folders.insert(last.folders.begin(), ".");
    struct stat cwd {};
    if (stat(".", &cwd) != 0) return;
    last.cwdDev = cwd.st_dev;
    last.cwdIno = cwd.st_ino;
  }
  lastResolved() = std::move(last);
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameLetterCount = 8;

std::function<std::string()>& newNameLetters() {
  static std::function<std::string()> letters;
  return letters;
}

// Letters for the names of new files made beside the ones they replace: not
// to be guessed by another user, so seeded from the system's randomness, but
// once a process. Asking the system for each name costs a hub that writes a
// file for every member more than the files themselves. A child forked after
// the seeding seeds anew: children that all went on from the parent's state
// would try the same names, each in the way of the others' leftovers.
std::string NewNameLetters() {
  if (newNameLetters()) return newNameLetters()();
  static std::mt19937_64 generator;
  static pid_t seeded_in = 0;
  if (seeded_in != getpid()) {
    std::random_device random;
    std::seed_seq seed{random(), random(), random(), random()};
    generator.seed(seed);
    seeded_in = getpid();
  }
  std::string letters;
  std::uint64_t bits = generator();
  for (int i = 0; i < kNameLetterCount; ++i, bits /= sizeof kNameLetters - 1)
    letters += kNameLetters[bits % (sizeof kNameLetters - 1)];
  return letters;
}


// Interrupts a blocked flock every interval_ms while it lives, so that a wait
// in the kernel can end on time (a repeating timer, so that no tick can fall
// between the look at the clock and the call that blocks).
class WakeTimer {
 public:
  explicit WakeTimer(int interval_ms) {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the blocked call returns EINTR
    sigaction(SIGALRM, &action, &previous_);
    itimerval timer{};
    timer.it_interval.tv_sec = interval_ms / 1000;
    timer.it_interval.tv_usec = (interval_ms % 1000) * 1000;
    timer.it_value = timer.it_interval;
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  ~WakeTimer() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);  // first, so no alarm meets the default action
    sigaction(SIGALRM, &previous_, nullptr);
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

 private:
  struct sigaction previous_ {};
};

// A lock another process holds is waited for in the kernel, which wakes the
// waiters the moment it is released. Polling instead would leave a waiter
// behind a process that takes the lock again and again. The bound is measured
// on the program's clock; under the virtual clock the real time waited moves
// it, and a holder that has not let go after VirtualLockPatienceMs() of real time
// (tests' other nodes let go within milliseconds) moves it to the bound.
constexpr int kWakeIntervalMs = 100;

bool LockWithWait(int fd, int operation, int wait_ms) {
  if (flock(fd, operation | LOCK_NB) == 0) return true;
  if ((errno != EWOULDBLOCK && errno != EINTR) || wait_ms <= 0) return false;
  const std::int64_t give_up = NowMs() + wait_ms;
  const auto real_start = std::chrono::steady_clock::now();
  auto counted = real_start;  // real time up to here is on the virtual clock
  auto count_real_time = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (clock::IsVirtual())
      clock::Advance(std::chrono::duration_cast<std::chrono::milliseconds>(now - counted).count());
    counted = now;
    return now - real_start;
  };
  bool locked = false;
  {
    WakeTimer timer(kWakeIntervalMs);
    for (;;) {
      if (flock(fd, operation) == 0) {
        locked = true;
        break;
      }
      if (errno != EINTR) break;
      const auto real_waited = count_real_time();
      if (clock::IsVirtual() && real_waited >= std::chrono::milliseconds(VirtualLockPatienceMs()))
        clock::Advance(std::max<std::int64_t>(give_up - NowMs(), 0));
      if (NowMs() >= give_up) break;
    }
  }
  count_real_time();
  return locked || flock(fd, operation | LOCK_NB) == 0;
}

// A sysop who let the BBS read the old file expects the same of the new one,
// as far as this user may give it: the owner (root only), the group (a member
// may), then the permissions. When the group could not be kept, its bits stay
// within those the new file got from the umask, so that a save never opens the
// file to a group it was not meant for.
void TakeOverOwnership(int fd, const struct stat& old) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return;
  if (now.st_uid != old.st_uid) {
    [[maybe_unused]] const int given = fchown(fd, old.st_uid, static_cast<gid_t>(-1));
  }
  if (now.st_gid != old.st_gid) {
    [[maybe_unused]] const int given = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  if (fstat(fd, &now) != 0) return;
  // Never the set-ID bits: a file of data does not run, and whatever made the
  // old one set-ID (a link to a program, once) must not carry over.
  mode_t mode = old.st_mode & 0777;
  if (now.st_gid != old.st_gid) mode = (mode & ~mode_t{070}) | (mode & now.st_mode & 070);
  fchmod(fd, mode);
}

// "user NAME (uid N)", or "uid N" for a number /etc/passwd does not name.
std::string OwnerText(uid_t uid) {
  const std::string name = UserName(uid);
  if (name == std::to_string(uid)) return "uid " + name;
  return "user " + name + " (uid " + std::to_string(uid) + ")";
}

// Who holds a lock on the file open on fd, as /proc/locks tells it: "4242
// of user bbs2". Empty where the system does not say (no /proc, another
// process namespace's holder, a lock let go meanwhile).
std::string LockHolder(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  char file_id[64];
  std::snprintf(file_id, sizeof file_id, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return {};
  std::string holder;
  char line[512];
  while (holder.empty() && std::fgets(line, sizeof line, locks) != nullptr) {
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; a waiter's line has "->".
    char kind[16], how[16], mode[16], id[64];
    long pid = 0;
    if (std::strstr(line, "->") != nullptr ||
        std::sscanf(line, "%*[^:]: %15s %15s %15s %ld %63s", kind, how, mode, &pid, id) != 5)
      continue;
    if (std::strcmp(id, file_id) != 0 || pid <= 0 || pid == getpid()) continue;
    holder = std::to_string(pid);
    struct stat process {};
    if (stat(("/proc/" + std::to_string(pid)).c_str(), &process) == 0)
      holder += " of user " + UserName(process.st_uid);
  }
  std::fclose(locks);
  return holder;
}

[[noreturn]] void SharingConflict(int fd, const std::string& path) {
  const std::string holder = LockHolder(fd);
  throw DosError(kPermissionDenied, "sharing conflict on " + path + (holder.empty() ? "" : ", held by " + holder),
                 holder);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsGroupSharedFolder(const std::string& folder) {
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) != 0;
}

// The bits a file or folder of ours in a group-shared folder should have.
mode_t SharedMode(const struct stat& st, bool close_to_others) {
  mode_t mode = st.st_mode & 07777;
  mode |= S_ISDIR(st.st_mode) ? 070 : 060;
  if (close_to_others) mode &= ~mode_t{007};
  return mode;
}

}  // namespace

int DosNumberOfErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kPathFileAccessError;
    case EWOULDBLOCK: return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    default: return kDeviceIoError;
  }
}

bool IsAbsolutePath(std::string_view path) { return path.starts_with('/'); }

namespace {

// A resolved path, and what lstat said of its last component when the
// look-up asked and found it: callers that need that answer need not ask again.
struct Resolution {
  std::string path;
  bool statted = false;
  struct stat last {};
};

// The path as written, in this system's spelling: backslashes are slashes, a
// drive prefix is dropped, empty and "." components are left out. Each
// folder a component is looked up in is listed ("" for the current one);
// simple when the last component is a name (not "..").
struct Spelling {
  std::string path;
  std::vector<std::string> folders;
  std::vector<std::string> parts;  // the names looked up, ".." included
  bool simple = false;
};

Spelling SpellingOf(std::string_view dos_path) {
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    path.erase(0, 2);
  Spelling spelling;
  if (path.empty()) return spelling;
  std::string joined = path[0] == '/' ? "/" : "";
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    spelling.simple = part != "..";
    if (spelling.simple) spelling.folders.push_back(joined);
    joined = Join(joined, part);
    spelling.parts.push_back(std::move(part));
  }
  spelling.path = joined.empty() ? "." : joined;
  return spelling;
}

Resolution Resolve(std::string_view dos_path) {
  if (const ResolvedPath& last = lastResolved();
      !last.dosPath.empty() && last.dosPath == dos_path &&
      std::all_of(last.folders.begin(), last.folders.end(),
                  [&](const std::string& folder) { return UnchangedSince(last, folder); }))
    return {last.resolved};
  timespec started{};
  clock_gettime(CLOCK_REALTIME_COARSE, &started);
  Spelling spelling = SpellingOf(dos_path);
  if (spelling.parts.empty()) return {spelling.path};
  auto folders = [&] {
    std::vector<std::string> looked_in;
    for (const std::string& folder : spelling.folders) looked_in.push_back(folder.empty() ? "." : folder);
    return looked_in;
  };
  Resolution resolution;
  if (spelling.simple) {
    // Where every component is there as written, the walk below would find
    // just that: one look settles it. Where only the last is missing, its
    // folder is read for another spelling of it.
    if (lstat(spelling.path.c_str(), &resolution.last) == 0) {
      resolution.statted = true;
      resolution.path = std::move(spelling.path);
      return resolution;
    }
    const std::string& folder = spelling.folders.back();
    if (const int fd = OpenFolderFd(folder); fd >= 0) {  // the folder is there as written
      const std::string found = FindEntryIn(fd, spelling.parts.back());
      resolution.path = Join(folder, found.empty() ? spelling.parts.back() : found);
      Remember(dos_path, resolution.path, folders(), started);
      return resolution;
    }
  }
  // Component by component, an exact match winning.
  std::vector<std::string> looked_in;
  bool read_a_folder = false;
  std::string resolved = spelling.path[0] == '/' ? "/" : "";
  for (const std::string& part : spelling.parts) {
    resolution.statted = false;
    if (part == "..") {
      resolved = Join(resolved, part);
      continue;
    }
    looked_in.push_back(resolved.empty() ? "." : resolved);
    std::string exact = Join(resolved, part);
    if (lstat(exact.c_str(), &resolution.last) == 0) {
      resolution.statted = true;
      resolved = exact;
      continue;
    }
    read_a_folder = true;
    std::string found = FindEntry(resolved, part);
    resolved = Join(resolved, found.empty() ? part : found);
  }
  if (resolved.empty()) resolved = ".";
  if (read_a_folder) Remember(dos_path, resolved, std::move(looked_in), started);
  resolution.path = std::move(resolved);
  return resolution;
}

}  // namespace

std::string ResolvePath(std::string_view dos_path) { return Resolve(dos_path).path; }

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)), regular_(other.regular_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    regular_ = other.regular_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File File::Open(std::string_view dos_path, Access access, Sharing sharing, int lock_wait_ms) {
  int flags = O_CLOEXEC;
  switch (access) {
    case Access::Read: flags |= O_RDONLY; break;
    case Access::WriteNew: flags |= O_WRONLY | O_CREAT; break;
    case Access::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case Access::ReadWrite: flags |= O_RDWR | O_CREAT; break;
  }
  // A file there as written is what the case-blind look-up would find, so
  // reading opens it straight away; only a name that is not there as
  // written needs the look-up (and a file that may be created, always: it
  // must not be made beside another spelling of its name).
  std::string path;
  int fd = -1;
  if (access == Access::Read) {
    path = SpellingOf(dos_path).path;
    fd = path.empty() ? -1 : ::open(path.c_str(), flags);
  }
  if (fd < 0) {
    path = ResolvePath(dos_path);
    fd = ::open(path.c_str(), flags, 0666);
  }
  if (fd < 0) {
    const int err = errno;
    int number = DosNumberOfErrno(err);
    if (err == ENOENT && access != Access::Read) number = kPathNotFound;  // the folder is missing
    if (err == ENOENT && access == Access::Read) {
      const auto slash = path.rfind('/');
      if (slash != std::string::npos && slash > 0 && !Exists(path.substr(0, slash)))
        number = kPathNotFound;
    }
    throw DosError(number, "cannot open " + path + ": " + std::strerror(err));
  }
  File file(fd, path);
  bool locked = true;
  if (sharing == Sharing::DenyWrite) locked = LockWithWait(fd, LOCK_SH, lock_wait_ms);
  if (sharing == Sharing::DenyReadWrite) locked = LockWithWait(fd, LOCK_EX, lock_wait_ms);
  if (!locked) SharingConflict(fd, path);
  if (access == Access::WriteNew && ftruncate(fd, 0) != 0)
    throw DosError(DosNumberOfErrno(errno), "cannot empty " + path + ": " + std::strerror(errno));
  return file;
}

std::string File::ReadAll() {
  std::string data;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DosError(DosNumberOfErrno(errno), "cannot read " + path_ + ": " + std::strerror(errno));
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (regular_ && static_cast<std::size_t>(n) < sizeof buf) break;  // short only at its end
  }
  return data;
}

std::size_t File::Read(void* buffer, std::size_t bytes) {
  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + got, bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DosError(DosNumberOfErrno(errno), "cannot read " + path_ + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (regular_) break;  // a regular file gives less than asked only at its end
  }
  return got;
}

void File::Write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DosError(DosNumberOfErrno(errno), "cannot write " + path_ + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

void File::Lock(Sharing sharing, int lock_wait_ms) {
  if (sharing == Sharing::Compatibility) return;
  if (!LockWithWait(fd_, sharing == Sharing::DenyWrite ? LOCK_SH : LOCK_EX, lock_wait_ms))
    SharingConflict(fd_, path_);
}

void File::Sync() {
  if (fsync(fd_) != 0) throw DosError(DosNumberOfErrno(errno), "cannot flush " + path_ + ": " + std::strerror(errno));
}

void File::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR)
    throw DosError(DosNumberOfErrno(errno), "cannot close " + path_ + ": " + std::strerror(errno));
}

FileIdentity File::Identity() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

bool IsFileAt(const std::string& path, const FileIdentity& identity) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == identity.volume &&
         static_cast<std::uint64_t>(st.st_ino) == identity.index;
}

bool File::IsNamedBy(std::string_view dos_path) const {
  struct stat open_file {};
  if (fd_ < 0 || fstat(fd_, &open_file) != 0) return false;
  Resolution named = Resolve(dos_path);
  if ((!named.statted || S_ISLNK(named.last.st_mode)) && stat(named.path.c_str(), &named.last) != 0) return false;
  return open_file.st_dev == named.last.st_dev && open_file.st_ino == named.last.st_ino;
}

namespace {

// ReplacementTarget, and what lstat said of it when that is known (the name
// was no link): the checks of a replacement need not look again.
Resolution TargetOfReplacement(std::string_view dos_path) {
  Resolution resolution = Resolve(dos_path);
  if (resolution.statted && !S_ISLNK(resolution.last.st_mode)) return resolution;
  return {ReplacementTarget(resolution.path)};
}

}  // namespace

std::string ReplacementTarget(std::string_view dos_path) {
  const std::string path = ResolvePath(dos_path);
  // Link by link, each looked at through one descriptor, so that its owner
  // and what it points to are the same link's. The kernel follows links in
  // the folders on the way; only the one at the name is ours to judge.
  std::string at = path;
  for (int links = 0;; ++links) {
    const int fd = ::open(at.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOMEM)) {
      const int err = errno;  // no answer about the name: a sysop's link must not be replaced by a file
      throw DosError(DosNumberOfErrno(err), "cannot look at " + at + ": " + std::strerror(err));
    }
    if (fd < 0) break;  // nothing there (yet): a new file under the name; the making says what else
    struct stat st {};
    char to[4096];
    ssize_t length = -1;
    int err = ELOOP;
    if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
      length = readlinkat(fd, "", to, sizeof to - 1);
      if (length < 0) err = errno;
    }
    ::close(fd);
    if (!S_ISLNK(st.st_mode)) break;
    if (st.st_uid != EffectiveUser() && st.st_uid != 0) throw LinkRefused(at, OwnerText(st.st_uid));
    if (length < 0 || links == 40)
      throw DosError(kPathFileAccessError, "cannot follow the link " + at + ": " + std::strerror(err));
    const std::filesystem::path next(std::string(to, static_cast<std::size_t>(length)));
    at = next.is_absolute() ? next.string() : (std::filesystem::path(at).parent_path() / next).string();
  }
  if (at == path) return path;
  std::error_code ec;
  const auto target = std::filesystem::weakly_canonical(at, ec);
  return ec ? at : target.string();
}

namespace {

// Why a new file cannot be made beside the target (NewFileProblem), or a
// folder stands at its name, which no file can be renamed over.
std::string NewFileProblemOf(const Resolution& target) {
  // The calls take the names as they are; the texts name them from the root.
  const std::filesystem::path relative(target.path);
  const std::string dir = relative.has_parent_path() ? relative.parent_path().string() : std::string(".");
  auto shown = [&] { return std::filesystem::absolute(relative); };
  // The kernel's own access check, as this process's effective user: modes,
  // ACLs, a read-only mount, an immutable folder. A full inode table shows in
  // the file system's counts.
  auto cannot_take = [&](int err) {
    return "the directory '" + shown().parent_path().string() + "' cannot take a new file (" + std::strerror(err) + ")";
  };
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return cannot_take(errno);
  if (struct statvfs fs {}; statvfs(dir.c_str(), &fs) == 0 && fs.f_files > 0 && fs.f_favail == 0)
    return cannot_take(ENOSPC);
  struct stat st = target.last;
  if ((target.statted || stat(target.path.c_str(), &st) == 0) && S_ISDIR(st.st_mode))
    return "'" + shown().string() + "' is a directory";
  return {};
}

// ReplaceProblem of a target already looked up (TargetOfReplacement). Its
// folder's stat, where the caller has it, spares a look for the sticky rule.
std::string ReplaceProblemOf(Resolution target, const struct stat* dir_seen = nullptr) {
  if (std::string problem = NewFileProblemOf(target); !problem.empty()) return problem;
  const std::filesystem::path relative(target.path);
  const std::string dir = relative.has_parent_path() ? relative.parent_path().string() : std::string(".");
  auto shown = [&] { return std::filesystem::absolute(relative); };
  struct stat& st = target.last;
  if (!target.statted && stat(target.path.c_str(), &st) != 0) return {};
  // Asked of the kernel as this user would be; a file without a write bit is
  // the sysop's "read-only" even to root, who passes every access check.
  const bool writable = faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0;
  const int err = errno;
  if (!writable && faccessat(AT_FDCWD, target.path.c_str(), R_OK, AT_EACCESS) != 0)
    return "'" + shown().string() + "' cannot be read or written (" + std::strerror(err) + ")";
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return (st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0
               ? "'" + shown().string() + "' lets no one read or write it"
               : "'" + shown().string() + "' is read-only";
  if (!writable) return "'" + shown().string() + "' is read-only (" + std::strerror(err) + ")";
  // A sticky directory lets only the file's or the directory's owner rename
  // over the file, however writable both are (root may always).
  struct stat dir_st {};
  const uid_t me = EffectiveUser();
  if (me != 0 && st.st_uid != me && (dir_seen != nullptr ? (dir_st = *dir_seen, true) : stat(dir.c_str(), &dir_st) == 0) &&
      (dir_st.st_mode & S_ISVTX) != 0 && dir_st.st_uid != me)
    return "'" + shown().string() + "' belongs to another user, and the directory '" +
           shown().parent_path().string() + "' (sticky) lets only its owner replace it";
  return {};
}

}  // namespace

std::string ReplaceProblem(std::string_view dos_path) {
  try {
    return ReplaceProblemOf(TargetOfReplacement(dos_path));
  } catch (const LinkRefused& e) {
    return e.what();
  }
}

std::string NewFileProblem(std::string_view dos_path) {
  try {
    return NewFileProblemOf(TargetOfReplacement(dos_path));
  } catch (const LinkRefused& e) {
    return e.what();
  }
}

std::string ReadProblem(std::string_view dos_path) {
  const std::string path = ResolvePath(dos_path);
  if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0) return {};
  const int err = errno;
  if (err == ENOENT) return {};
  return "'" + std::filesystem::absolute(path).string() + "' cannot be read (" + std::strerror(err) + ")";
}

namespace {

void RenameOverExact(const File& from, const std::string& to) {
  struct stat old {};  // a link put at the name meanwhile is replaced, not taken after
  if (lstat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode)) TakeOverOwnership(from.fd(), old);
  if (::rename(from.path().c_str(), to.c_str()) != 0)
    throw DosError(DosNumberOfErrno(errno),
                   "cannot rename " + from.path() + " to " + to + ": " + std::strerror(errno));
}

}  // namespace

void RenameOver(const File& from, std::string_view to_path) { RenameOverExact(from, ResolvePath(to_path)); }

namespace {

// ".NAME." + eight name letters + ".new" after prefix ".NAME.".
bool IsNewFileName(std::string_view entry, std::string_view prefix) {
  constexpr std::string_view kSuffix = ".new";
  if (entry.size() != prefix.size() + kNameLetterCount + kSuffix.size() || entry.substr(0, prefix.size()) != prefix ||
      entry.substr(entry.size() - kSuffix.size()) != kSuffix)
    return false;
  const std::string_view letters = entry.substr(prefix.size(), kNameLetterCount);
  return letters.find_first_not_of(kNameLetters) == std::string_view::npos;
}

// The new files that earlier replacements of folder + base made and never
// renamed (their saver was killed in between): only this user's own regular
// files of that name, unchanged for longer than any replacement takes, by
// the system's clock, which stamped them. Nothing here is worth failing the
// replacement for.
void RemoveStaleNewFiles(const std::string& folder, const std::string& base) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (d == nullptr) return;
  const std::string prefix = "." + base + ".";
  const time_t now = time(nullptr);
  const uid_t me = EffectiveUser();
  while (dirent* e = readdir(d)) {
    if (!IsNewFileName(e->d_name, prefix)) continue;
    struct stat st {};
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me ||
        st.st_nlink != 1 || now - st.st_mtime < kStaleNewFileSeconds)
      continue;
    unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

// The folder (with its slash, empty for the current one) and the name that
// hidden names beside target are made of.
std::pair<std::string, std::string> FolderAndBase(const std::string& target) {
  const auto slash = target.rfind('/');
  return {slash == std::string::npos ? std::string() : target.substr(0, slash + 1),
          target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200)};
}

}  // namespace

void SetNewNameLetters(std::function<std::string()> letters) { newNameLetters() = std::move(letters); }

File ReplaceWhole(std::string_view dos_path, std::string_view bytes, Flush flush, const File* held,
                  const FileIdentity* replacing) {
  const std::string target = ReplacementTarget(dos_path);
  const auto [folder, base] = FolderAndBase(target);
  RemoveStaleNewFiles(folder, base);
  return ReplaceWholeAt(target, bytes, flush, held, replacing);
}

File ReplaceWholeAt(const std::string& target, std::string_view bytes, Flush flush, const File* held,
                   const FileIdentity* replacing) {
  const auto [folder, base] = FolderAndBase(target);
  // A name of our own, created exclusively: whatever another user who may
  // write this directory left or planted (a file, a link to the configuration)
  // is neither followed nor emptied, nor is it in our way.
  int fd = -1;
  std::string beside;
  for (int attempt = 0; fd < 0; ++attempt) {
    beside = folder + "." + base + "." + NewNameLetters() + ".new";
    fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno == EEXIST && attempt < 100)) continue;
    const int err = errno;
    throw DosError(err == ENOENT ? kPathNotFound : DosNumberOfErrno(err),
                   "cannot create a new file beside " + target + ": " + std::strerror(err));
  }
  File file(fd, beside);
  // A first file in a folder a group shares is the group's to replace too;
  // a file replaced takes over the old one's permissions instead.
  if (struct stat old {}; stat(target.c_str(), &old) != 0) ShareWithGroup(file, false);
  try {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) throw DosError(kPermissionDenied, "sharing conflict on " + beside);
    file.Write(bytes);
    if (flush == Flush::ToDisk) file.Sync();
    RequireLockStillNamed(held, target, replacing);  // as late as can be: the gap left is the rename's own
    RenameOverExact(file, target);
  } catch (...) {
    ::unlink(beside.c_str());  // the old file stays as it was
    throw;
  }
  return file;
}

bool FindFirst(std::string_view pattern) {
  Resolution resolution = Resolve(pattern);
  const std::string& resolved = resolution.path;
  const std::filesystem::path full(resolved);
  // A plain name is looked up as the opening will look it up; only when that
  // finds no file can another spelling of it still be one.
  if (!HasWildcard(full.filename().string())) {
    struct stat& st = resolution.last;  // what the look-up saw, unless a link to follow
    const bool seen = resolution.statted && !S_ISLNK(st.st_mode);
    if ((seen || stat(resolved.c_str(), &st) == 0) && S_ISREG(st.st_mode)) return true;
  }
  std::string dir = full.has_parent_path() ? full.parent_path().string() : std::string(".");
  const std::string name = full.filename().string();
  if (name.empty()) return false;
  DIR* d = OpenFolder(dir);
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (fnmatch(name.c_str(), e->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    struct stat st {};
    if (stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

File OpenRegularFile(std::string_view path_view) {
  const std::string path(path_view);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP) throw DosError(kPathFileAccessError, path + " is a symbolic link, not a regular file");
    throw DosError(DosNumberOfErrno(err), "cannot open " + path + ": " + std::strerror(err));
  }
  File file(fd, path);
  struct stat st {};
  if (fstat(fd, &st) != 0)
    throw DosError(DosNumberOfErrno(errno), "cannot look at " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw DosError(kPathFileAccessError, path + " is not a regular file");
  file.regular_ = true;  // O_NONBLOCK, there for a FIFO's sake, does nothing to a regular file
  return file;
}

// Opened files made by the helpers below.
struct FileOpening {
  static File Made(int fd, std::string path) { return File(fd, std::move(path)); }
  static void KnownRegular(File& file) { file.regular_ = true; }
};

namespace {

// A descriptor that closes itself.
struct OwnedFd {
  int fd = -1;
  explicit OwnedFd(int value) : fd(value) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

[[noreturn]] void FailToOpen(const std::string& path, int err) {
  throw DosError(err == ENOENT ? kFileNotFound : DosNumberOfErrno(err),
                 "cannot open " + path + ": " + std::strerror(err));
}

// Refuses an open file that is no regular file. O_NONBLOCK, there for a
// FIFO's sake, does nothing to a regular file.
void RequireRegular(File& file, const std::string& how) {
  struct stat st {};
  if (fstat(file.fd(), &st) != 0)
    throw DosError(DosNumberOfErrno(errno), "cannot look at " + file.path() + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw NotARegularFile(file.path(), how + KindOf(st.st_mode));
  FileOpening::KnownRegular(file);
}

}  // namespace

File OpenRegularFileOrOwnLink(std::string_view dos_path) {
  const std::filesystem::path full(ResolvePath(dos_path));
  const std::string path = full.string();
  const std::string name = full.filename().string();
  const std::string folder = full.has_parent_path() ? full.parent_path().string() : std::string(".");
  // Non-blocking, so that a FIFO with no writer is refused, not waited on.
  constexpr int kReading = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = ::open(path.c_str(), kReading | O_NOFOLLOW);
  if (fd >= 0) {
    File file(fd, path);
    RequireRegular(file, "");
    return file;
  }
  if (errno != ELOOP) FailToOpen(path, errno);
  // The folder held in hand from here on, so that the link and its target
  // are looked up where the link was found.
  const OwnedFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) FailToOpen(path, errno);
  // A link: its owner is judged on the link itself, and its target is read
  // from that very link, so nothing swapped in at the name meanwhile counts.
  const OwnedFd link(::openat(dir.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (link.fd < 0 || fstatat(link.fd, "", &st, AT_EMPTY_PATH) != 0) FailToOpen(path, errno);
  if (st.st_uid != EffectiveUser() && st.st_uid != 0)
    throw NotARegularFile(path, "a symbolic link of user " + std::to_string(st.st_uid));
  std::string target(4096, '\0');
  const ssize_t length = readlinkat(link.fd, "", target.data(), target.size());
  if (length < 0 || static_cast<std::size_t>(length) >= target.size()) FailToOpen(path, length < 0 ? errno : ENAMETOOLONG);
  target.resize(static_cast<std::size_t>(length));
  const int target_fd = ::openat(dir.fd, target.c_str(), kReading);
  if (target_fd < 0) FailToOpen(path, errno);
  File file(target_fd, path);
  RequireRegular(file, "a link to ");
  return file;
}

// Why a lock file others may open cannot serve: anyone who may open it could
// hold every node up.
std::string OpenToOthersProblem(const std::string& path, const struct stat& st) {
  char shown[8];
  std::snprintf(shown, sizeof shown, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return "the lock file " + path + " (mode " + shown + ", user " + UserName(st.st_uid) +
         ") may be opened by other users: chmod o-rw it";
}

namespace {

// "; it belongs to NAME" for a file we may not open, so that the sysop knows
// whose it is; empty where that cannot be seen.
std::string WhoseItIs(const std::string& path, int err) {
  struct stat st {};
  if ((err != EACCES && err != EPERM) || lstat(path.c_str(), &st) != 0) return {};
  return "; it belongs to " + UserName(st.st_uid);
}

// A lock file root makes (or made before) beside another user's shared file
// becomes that user's and group's: left root's, it would keep every node out.
// lock: what fstat said of fd, where the caller has it.
void GiveToOwnerOfShared(int fd, std::string_view shared_file, const struct stat* seen = nullptr) {
  struct stat shared {}, lock {};
  if (EffectiveUser() != 0 || (seen != nullptr ? (lock = *seen, false) : fstat(fd, &lock) != 0) || lock.st_uid != 0 ||
      stat(ResolvePath(shared_file).c_str(), &shared) != 0 || !S_ISREG(shared.st_mode))
    return;
  if (shared.st_uid != lock.st_uid || shared.st_gid != lock.st_gid) {
    [[maybe_unused]] const int given = fchown(fd, shared.st_uid, shared.st_gid);
  }
}

// OpenLockFile, whose group rule group_may_lock answers for the lock file's
// path (its folder and the shared file, as OpenLockFile says).
File OpenLockFileWith(std::string_view dos_path, std::string_view shared_file,
                      const std::function<bool(const std::string&)>& group_may_lock) {
  constexpr int kOpening = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;  // reading is enough to lock
  // One that is there as written is the one the look-up would find.
  std::string path = SpellingOf(dos_path).path;
  int fd = path.empty() ? -1 : ::open(path.c_str(), kOpening);
  if (fd < 0) path = ResolvePath(dos_path);
  const mode_t mode = group_may_lock(path) ? 0660 : 0600;
  if (fd < 0) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      fchmod(fd, mode);  // whatever the umask
      GiveToOwnerOfShared(fd, shared_file);
      return FileOpening::Made(fd, path);
    }
    if (errno != EEXIST) {
      const int err = errno;
      throw DosError(err == ENOENT ? kPathNotFound : DosNumberOfErrno(err),
                     "cannot create the lock file " + path + ": " + std::strerror(err));
    }
    fd = ::open(path.c_str(), kOpening);
  }
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP) throw DosError(kPathFileAccessError, "the lock file " + path + " is a symbolic link");
    throw DosError(DosNumberOfErrno(err),
                   "cannot open the lock file " + path + ": " + std::strerror(err) + WhoseItIs(path, err));
  }
  File file = FileOpening::Made(fd, path);
  struct stat st {};
  if (fstat(fd, &st) != 0)
    throw DosError(DosNumberOfErrno(errno), "cannot look at the lock file " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw DosError(kPathFileAccessError, "the lock file " + path + " is not a regular file");
  // Ours follows the rule above (the group may have come to share the file
  // since); anyone else who may open it could hold every node up.
  const uid_t me = EffectiveUser();
  if (st.st_uid == me && (st.st_mode & 07777) != mode) fchmod(fd, mode);
  GiveToOwnerOfShared(fd, shared_file, &st);
  if ((st.st_mode & 007) != 0) {
    if (st.st_uid != me || fchmod(fd, mode) != 0)
      throw DosError(kPathFileAccessError, OpenToOthersProblem(path, st));
  }
  return file;  // only ever locked, which O_NONBLOCK does not touch
}

// Whether a group may write the file the look-up found (a link followed).
bool GroupWrites(Resolution file) {
  struct stat& st = file.last;  // what the look-up saw, unless a link to follow
  return ((file.statted && !S_ISLNK(st.st_mode)) || stat(file.path.c_str(), &st) == 0) && (st.st_mode & S_IWGRP) != 0;
}

}  // namespace

File OpenLockFile(std::string_view dos_path, std::string_view shared_file) {
  // The group may lock where it may replace the shared file: a set-group-ID
  // folder, or a shared file the group may write (an older group install).
  return OpenLockFileWith(dos_path, shared_file, [&](const std::string& path) {
    return IsGroupSharedFolder(FolderOf(path)) || GroupWrites(Resolve(shared_file));
  });
}

SharedFileCheck CheckSharedFile(std::string_view dos_path, std::string_view lock_path) {
  SharedFileCheck check;
  // One look at the file serves all three where it is a file there as named.
  const Resolution shared = Resolve(dos_path);
  const bool regular = shared.statted && S_ISREG(shared.last.st_mode);
  check.found = regular || FindFirst(dos_path);
  if (!check.found) return check;
  const std::filesystem::path relative(shared.path);
  const std::string folder = relative.has_parent_path() ? relative.parent_path().string() : std::string(".");
  struct stat dir_st {};
  const bool dir_seen = regular && stat(folder.c_str(), &dir_st) == 0;
  if (!regular) {
    check.replaceProblem = ReplaceProblem(dos_path);
  } else {
    check.replaceProblem = ReplaceProblemOf(shared, dir_seen ? &dir_st : nullptr);
  }
  if (!check.replaceProblem.empty()) return check;
  try {
    check.lock = OpenLockFileWith(lock_path, dos_path, [&](const std::string& path) {
      if (!dir_seen || FolderOf(path) != FolderOf(shared.path))
        return IsGroupSharedFolder(FolderOf(path)) || GroupWrites(Resolve(dos_path));
      return (S_ISDIR(dir_st.st_mode) && (dir_st.st_mode & S_ISGID) != 0) || GroupWrites(shared);
    });
  } catch (const DosError& e) {
    check.lockProblem = e.what();
  }
  return check;
}

std::string LockFileProblem(std::string_view dos_path) {
  const std::string path = ResolvePath(dos_path);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : "cannot look at the lock file " + path + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "the lock file " + path + " is a symbolic link";
  if (!S_ISREG(st.st_mode)) return "the lock file " + path + " is not a regular file";
  if ((st.st_mode & 007) != 0 && st.st_uid != EffectiveUser()) return OpenToOthersProblem(path, st);
  if (access(path.c_str(), R_OK) != 0) {
    const int err = errno;
    return "cannot open the lock file " + path + ": " + std::strerror(err) + WhoseItIs(path, err);
  }
  return {};
}

bool InGroupSharedFolder(std::string_view path) { return IsGroupSharedFolder(FolderOf(ResolvePath(path))); }

void ShareWithGroup(std::string_view path_view, bool close_to_others) {
  const std::string path = ResolvePath(path_view);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != EffectiveUser() ||
      !IsGroupSharedFolder(FolderOf(path)))
    return;
  if (const mode_t mode = SharedMode(st, close_to_others); mode != (st.st_mode & 07777)) chmod(path.c_str(), mode);
}

void ShareWithGroup(const File& file, bool close_to_others) {
  struct stat st {};
  if (!file.is_open() || fstat(file.fd(), &st) != 0 || st.st_uid != EffectiveUser() ||
      !IsGroupSharedFolder(FolderOf(file.path())))
    return;
  if (const mode_t mode = SharedMode(st, close_to_others); mode != (st.st_mode & 07777)) fchmod(file.fd(), mode);
}

void MakeRealDirectory(std::string_view path_view) {
  const std::string path(path_view);
  if (mkdir(path.c_str(), 0777) == 0) return;
  const int err = errno;
  struct stat st {};
  if (err == EEXIST && lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    throw DosError(kPathFileAccessError, path + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a directory") +
                                             "; a real directory is wanted there");
  }
  throw DosError(err == ENOENT ? kPathNotFound : DosNumberOfErrno(err),
                 "cannot make the directory " + path + ": " + std::strerror(err));
}

std::string MoveIntoFolder(std::string_view path_view, std::string_view folder_view, std::string_view name) {
  const std::string path(path_view), folder(folder_view);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    const int err = errno;
    throw DosError(err == ELOOP || err == ENOTDIR ? kPathFileAccessError : DosNumberOfErrno(err),
                   "cannot move " + path + " into " + folder + ": " +
                       (err == ELOOP ? std::string("it is a symbolic link") : std::strerror(err)));
  }
  // The error of one try at the name (0 when moved): never over an entry.
  auto place = [&](const std::string& as) {
    if (renameat2(AT_FDCWD, path.c_str(), dir, as.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    struct stat st {};  // a file system without the no-replace rename
    if (fstatat(dir, as.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(AT_FDCWD, path.c_str(), dir, as.c_str()) == 0 ? 0 : errno;
  };
  std::string given(name);
  int err = place(given);
  for (int n = 1; err == EEXIST; ++n) {
    given = std::string(name) + "." + std::to_string(n);
    err = place(given);
  }
  ::close(dir);
  if (err != 0)
    throw DosError(DosNumberOfErrno(err), "cannot move " + path + " into " + folder + ": " + std::strerror(err));
  return given;
}

void WritesFailPastSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

std::string CurrentDirectoryPath() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return {};
  return buf;
}

bool ChangeDirectoryPath(std::string_view path) {
  return chdir(ResolvePath(path).c_str()) == 0;
}

}  // namespace host
