// host/win32/files.cpp: DOS files on Windows. Names are case-blind on the
// file systems Windows uses already; the sharing modes are byte-range locks
// far past any data, so they bind only those who ask for them (as flock()
// does on POSIX systems) and never a plain read; failures carry the DOS
// numbers and the texts the POSIX side gives.
//
// A File's descriptor is its HANDLE: 64-bit Windows keeps handles within 32
// bits so that 32-bit processes can share them, and -1 is INVALID_HANDLE_VALUE.
//
// `CreateFileW` from UTF-8 names, every handle sharing read, write and delete. The sharing modes
// are `LockFileEx` locks on one byte far past any data, so they bind only those who ask for one;
// the lock file takes the access list its folder hands down, as every file of the door (who may
// open files in the door folder is the folder's list, the install guide's step 5), and no holder is
// named; a waiting open asks again every 100 ms up to its bound (a lock waiting in the kernel
// cannot be given up at a time-out under wine). A Win32 error becomes the errno the POSIX side
// would have met, so the DOS numbers and the log's texts are the same. `ReplaceWhole` renames by
// handle with POSIX semantics where the system has them (Windows 10 1709 on NTFS); where it cannot
// rename over a file others hold open (older Windows, FAT, network drives, wine) the old file steps
// aside to `.NAME.xxxxxxxx.old` first and is removed after, and an opening that finds no file while
// such an aside is there waits up to a second for the new one, then puts the old one back (its
// saver died between the two steps). New files that killed saves left are removed as on POSIX, the
// user's own by the owner in their security descriptor. `OpenRegularFile` tells a disk file from a
// device (NUL, CON, COM1) or a pipe by the kind of handle (`GetFileType`), as a device's name shows
// the attributes of a file. Only a short-lived handle ever has delete access, as a program's
// `fopen` cannot share with one.
#include "host/files.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "host/clock.h"
#include "host/win32/native.h"

namespace host {
namespace {

using win32::Failure;
using win32::FailureOf;
using win32::Why;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }
int FdOf(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

// Every handle shares everything, delete too: a file replaced whole is renamed
// over while other nodes hold it open, and only the locks below keep order.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The lock byte: far past the end of any file we keep, so a lock on it stops
// no read or write of the data by anyone.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;
constexpr DWORD kLockOffsetLow = 0xfffffffe;

[[noreturn]] void Fail(const std::string& doing, DWORD error) {
  const Failure failure = FailureOf(error);
  throw DosError(failure.number, doing + ": " + Why(failure));
}

// The attributes at path, INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(win32::Wide(path).c_str()); }

bool IsFolder(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool TryLock(HANDLE handle, bool exclusive) {
  OVERLAPPED where{};
  where.Offset = kLockOffsetLow;
  where.OffsetHigh = kLockOffsetHigh;
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(handle, flags, 0, 1, 0, &where) != 0;
}

// A lock another process holds is asked for again every kRetryMs: a lock
// that waits in the kernel cannot be given up at a time-out on every Windows
// (nor under wine), and a holder lets go within milliseconds. The bound is on
// the program's clock; under the virtual clock the real time waited moves it,
// and a holder that has not let go after VirtualLockPatienceMs() of real time
// moves it to the bound, as on the POSIX side.
constexpr int kRetryMs = 100;

bool LockWithWait(HANDLE handle, bool exclusive, int wait_ms) {
  if (TryLock(handle, exclusive)) return true;
  if (wait_ms <= 0) return false;
  const std::int64_t give_up = NowMs() + wait_ms;
  const auto real_start = std::chrono::steady_clock::now();
  auto counted = real_start;
  for (;;) {
    const std::int64_t left = give_up - NowMs();
    if (left <= 0) return TryLock(handle, exclusive);
    Sleep(static_cast<DWORD>(std::min<std::int64_t>(left, kRetryMs)));
    const auto now = std::chrono::steady_clock::now();
    if (clock::IsVirtual()) {
      clock::Advance(std::chrono::duration_cast<std::chrono::milliseconds>(now - counted).count());
      if (now - real_start >= std::chrono::milliseconds(VirtualLockPatienceMs()))
        clock::Advance(std::max<std::int64_t>(give_up - NowMs(), 0));
    }
    counted = now;
    if (TryLock(handle, exclusive)) return true;
  }
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// * and ? without regard to case, a leading dot matched only by a dot: the
// POSIX side's fnmatch() rules. FindFirstFile's own matching is not used, as
// it also matches the short 8.3 names ("*.SCO" would find "a.scores").
bool Matches(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

BY_HANDLE_FILE_INFORMATION InformationOf(HANDLE handle, bool& ok) {
  BY_HANDLE_FILE_INFORMATION info{};
  ok = GetFileInformationByHandle(handle, &info) != 0;
  return info;
}

// The class's number, which MinGW's headers name only for newer targets.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

enum class Rename { PosixReplace, Replace, NoReplace };

// Renames the file open on handle (opened with DELETE access) to the full
// path to. PosixReplace (Windows 10 from 1709 on NTFS) also replaces a file
// others hold open, as a POSIX rename does; Replace only a file nobody has open.
bool RenameByHandle(HANDLE handle, const std::wstring& to, Rename how) {
  const std::size_t name_bytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes + sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  if (how == Rename::PosixReplace)
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  else
    info->ReplaceIfExists = how == Rename::Replace;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, to.c_str(), name_bytes + sizeof(wchar_t));
  return SetFileInformationByHandle(handle, how == Rename::PosixReplace ? kFileRenameInfoEx : FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

// The full path: renaming by handle wants one.
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = win32::Wide(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  full.resize(length);
  return full;
}

// The folder (with its separator) and the name of path.
std::pair<std::string, std::string> Split(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::function<std::string()>& newNameLetters() {
  static std::function<std::string()> letters;
  return letters;
}

// A hidden name of our own beside path: ".NAME.xxxxxxxx<suffix>". The
// letters are not to be guessed by another user, so they come from the
// system's randomness, but seeded once a process: asking the system for each
// name costs a hub that writes a file for every member more than the files.
// A test may give the letters (SetNewNameLetters).
std::string NameBeside(const std::string& path, const char* suffix) {
  const auto [folder, base] = Split(path);
  std::string beside = folder + "." + base.substr(0, 200) + ".";
  if (newNameLetters()) return beside + newNameLetters()() + suffix;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 generator = [] {
    std::random_device random;
    std::seed_seq seed{random(), random(), random(), random()};
    return std::mt19937_64(seed);
  }();
  std::uint64_t bits = generator();
  for (int i = 0; i < 8; ++i, bits /= sizeof kLetters - 1) beside += kLetters[bits % (sizeof kLetters - 1)];
  return beside + suffix;
}

// Where the system cannot rename over a file that others hold open (before
// Windows 10 1709, FAT and network drives, wine), the old file first steps
// aside to a hidden ".NAME.xxxxxxxx.old" and is removed once the new one has
// its name. A reader that finds no file in that instant waits for the new
// one (OpenExisting); the old file is put back if the saver died there.
bool ReplaceHeldFile(HANDLE handle, const std::string& to) {
  const std::wstring target = FullPath(to);
  const HANDLE old = CreateFileW(target.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (old == INVALID_HANDLE_VALUE) return false;
  const std::string aside = NameBeside(to, ".old");
  DWORD error = ERROR_SUCCESS;
  if (!RenameByHandle(old, FullPath(aside), Rename::NoReplace)) {
    error = GetLastError();
  } else if (!RenameByHandle(handle, target, Rename::Replace)) {
    error = GetLastError();
    RenameByHandle(old, target, Rename::NoReplace);
  } else {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    SetFileInformationByHandle(old, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(old);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

// A handle of the file open on handle that may rename or delete it, for just
// that: while a handle with delete access is open, a program that opens the
// file without sharing delete (the C library's fopen) is refused.
HANDLE DeletingHandle(HANDLE handle, const std::string& path) {
  const HANDLE again = ReOpenFile(handle, DELETE | SYNCHRONIZE, kShareAll, 0);
  if (again != INVALID_HANDLE_VALUE) return again;
  return CreateFileW(win32::Wide(path).c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

void RenameOverExact(const File& from, const std::string& to) {
  const HANDLE handle = DeletingHandle(HandleOf(from.fd()), from.path());
  if (handle == INVALID_HANDLE_VALUE) Fail("cannot rename " + from.path() + " to " + to, GetLastError());
  const std::wstring target = FullPath(to);
  bool renamed = RenameByHandle(handle, target, Rename::PosixReplace) || RenameByHandle(handle, target, Rename::Replace);
  DWORD error = renamed ? ERROR_SUCCESS : GetLastError();
  if (!renamed && error == ERROR_ACCESS_DENIED && AttributesOf(to) != INVALID_FILE_ATTRIBUTES) {
    renamed = ReplaceHeldFile(handle, to);
    error = GetLastError();
  }
  CloseHandle(handle);
  if (!renamed) Fail("cannot rename " + from.path() + " to " + to, error);
}

// The old file that a replacement moved aside from path, if one is there.
std::string AsideOf(const std::string& path) {
  const auto [folder, base] = Split(path);
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(win32::Wide(folder + "." + base + ".*.old").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return folder + win32::Narrow(entry.cFileName);
}

// Opens path as it is. A file missing while a replacement has its old file
// aside is waited for; after kAsideWaitMs the saver is taken for dead, and
// the old file gets its name back.
constexpr int kAsideWaitMs = 1000;

HANDLE OpenExisting(const std::string& path, DWORD rights, DWORD flags) {
  const std::wstring wide = win32::Wide(path);
  HANDLE handle = CreateFileW(wide.c_str(), rights, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return handle;
  std::string aside = AsideOf(path);
  for (int waited = 0; !aside.empty() && waited < kAsideWaitMs; waited += 5) {
    Sleep(5);
    handle = CreateFileW(wide.c_str(), rights, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return handle;
    aside = AsideOf(path);
  }
  if (!aside.empty()) MoveFileExW(win32::Wide(aside).c_str(), wide.c_str(), 0);
  return CreateFileW(wide.c_str(), rights, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// Removes the file open on handle when the last handle to it closes.
void DeleteOnClose(HANDLE handle, const std::string& path) {
  const HANDLE deleting = DeletingHandle(handle, path);
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (deleting == INVALID_HANDLE_VALUE ||
      !SetFileInformationByHandle(deleting, FileDispositionInfo, &disposition, sizeof disposition))
    DeleteFileW(win32::Wide(path).c_str());
  if (deleting != INVALID_HANDLE_VALUE) CloseHandle(deleting);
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
    case EFBIG: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    default: return kDeviceIoError;
  }
}

bool IsAbsolutePath(std::string_view path) {
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.starts_with("\\\\") || path.starts_with("//");
}

std::string ResolvePath(std::string_view dos_path) {
  // The system's own names: a drive, either slash, any letter case.
  return std::string(dos_path);
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)), regular_(other.regular_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) CloseHandle(HandleOf(fd_));
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    regular_ = other.regular_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) CloseHandle(HandleOf(fd_));
}

File File::Open(std::string_view dos_path, Access access, Sharing sharing, int lock_wait_ms) {
  const std::string path = ResolvePath(dos_path);
  DWORD rights = 0, disposition = OPEN_ALWAYS;
  switch (access) {
    case Access::Read:
      rights = GENERIC_READ;
      disposition = OPEN_EXISTING;
      break;
    case Access::WriteNew: rights = GENERIC_WRITE; break;
    case Access::Append: rights = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE; break;  // always at the end
    case Access::ReadWrite: rights = GENERIC_READ | GENERIC_WRITE; break;
  }
  // A folder is no file to open: the POSIX side's EISDIR.
  if (IsFolder(path)) throw DosError(kPathFileAccessError, "cannot open " + path + ": " + std::strerror(EISDIR));
  HANDLE handle = OpenExisting(path, rights, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND && disposition == OPEN_ALWAYS)
    handle = CreateFileW(win32::Wide(path).c_str(), rights, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    Failure failure = FailureOf(error);
    // A folder missing on the way is 76 whatever the system called it.
    if (failure.err == ENOENT && access == Access::Read) {
      const std::string parent = ParentOf(path);
      failure.number = !parent.empty() && !IsFolder(parent) ? kPathNotFound : kFileNotFound;
    } else if (failure.err == ENOENT) {
      failure.number = kPathNotFound;
    }
    throw DosError(failure.number, "cannot open " + path + ": " + Why(failure));
  }
  File file(FdOf(handle), path);
  bool locked = true;
  if (sharing == Sharing::DenyWrite) locked = LockWithWait(handle, false, lock_wait_ms);
  if (sharing == Sharing::DenyReadWrite) locked = LockWithWait(handle, true, lock_wait_ms);
  if (!locked) throw DosError(kPermissionDenied, "sharing conflict on " + path);
  if (access == Access::WriteNew && !SetEndOfFile(handle)) Fail("cannot empty " + path, GetLastError());
  return file;
}

std::string File::ReadAll() {
  std::string data;
  char buf[8192];
  for (;;) {
    const std::size_t n = Read(buf, sizeof buf);
    data.append(buf, n);
    if (n < sizeof buf) break;
  }
  return data;
}

std::size_t File::Read(void* buffer, std::size_t bytes) {
  std::size_t got = 0;
  while (got < bytes) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes - got, 1u << 30));
    if (!ReadFile(HandleOf(fd_), static_cast<char*>(buffer) + got, ask, &n, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      Fail("cannot read " + path_, error);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

void File::Write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(HandleOf(fd_), bytes.data() + done, ask, &n, nullptr)) Fail("cannot write " + path_, GetLastError());
    done += n;
  }
}

void File::Lock(Sharing sharing, int lock_wait_ms) {
  if (sharing == Sharing::Compatibility) return;
  // Windows does not say who holds a byte-range lock.
  if (!LockWithWait(HandleOf(fd_), sharing == Sharing::DenyReadWrite, lock_wait_ms))
    throw DosError(kPermissionDenied, "sharing conflict on " + path_);
}

void File::Sync() {
  if (!FlushFileBuffers(HandleOf(fd_))) Fail("cannot flush " + path_, GetLastError());
}

void File::Close() {
  if (fd_ < 0) return;
  const HANDLE handle = HandleOf(fd_);
  fd_ = -1;
  if (!CloseHandle(handle)) Fail("cannot close " + path_, GetLastError());
}

namespace {

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

}  // namespace

FileIdentity File::Identity() const {
  if (fd_ < 0) return {};
  bool ok = false;
  const BY_HANDLE_FILE_INFORMATION info = InformationOf(HandleOf(fd_), ok);
  return ok ? IdentityOf(info) : FileIdentity{};
}

bool IsFileAt(const std::string& path, const FileIdentity& identity) {
  const HANDLE named = CreateFileW(win32::Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  const FileIdentity there = IdentityOf(InformationOf(named, ok));
  CloseHandle(named);
  // A volume number of 0 is none known (wine gives it for a file it made
  // under another name and renamed): the file's index alone then decides.
  return ok && (there.volume == identity.volume || there.volume == 0 || identity.volume == 0) &&
         there.index == identity.index;
}

bool File::IsNamedBy(std::string_view dos_path) const {
  if (fd_ < 0) return false;
  bool ok = false;
  const BY_HANDLE_FILE_INFORMATION mine = InformationOf(HandleOf(fd_), ok);
  if (!ok) return false;
  const HANDLE named = CreateFileW(win32::Wide(ResolvePath(dos_path)).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    // Deleted while others hold it open, a file keeps its name (closed to
    // every opening) until the last handle goes: nothing new can be there.
    FILE_STANDARD_INFO standard{};
    return GetLastError() == ERROR_ACCESS_DENIED &&
           GetFileInformationByHandleEx(HandleOf(fd_), FileStandardInfo, &standard, sizeof standard) &&
           standard.DeletePending;
  }
  const BY_HANDLE_FILE_INFORMATION theirs = InformationOf(named, ok);
  CloseHandle(named);
  // A volume number of 0 is none known (wine gives it for a file it made
  // under another name and renamed): the file's index alone then decides.
  const bool same_volume = mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber ||
                           mine.dwVolumeSerialNumber == 0 || theirs.dwVolumeSerialNumber == 0;
  return ok && same_volume && mine.nFileIndexHigh == theirs.nFileIndexHigh &&
         mine.nFileIndexLow == theirs.nFileIndexLow;
}

std::string ReplacementTarget(std::string_view dos_path) {
  const std::string path = ResolvePath(dos_path);
  std::error_code ec;
  if (!std::filesystem::is_symlink(win32::Wide(path), ec)) return path;
  const auto target = std::filesystem::weakly_canonical(win32::Wide(path), ec);
  return ec ? path : win32::Narrow(target.wstring());
}

std::string NewFileProblem(std::string_view dos_path) {
  const std::string target = ReplacementTarget(dos_path);
  std::string dir = ParentOf(target);
  if (dir.empty()) dir = ".";
  auto cannot_take = [&](int err) {
    return "the directory '" + dir + "' cannot take a new file (" + std::strerror(err) + ")";
  };
  if (!IsFolder(dir)) return cannot_take(ENOENT);
  // The folder's rights are a list of entries the system alone can weigh:
  // ask it, with a file of our own that goes again when closed.
  std::random_device random;
  const std::string probe = dir + "\\.jpprobe." + std::to_string(random()) + ".new";
  const HANDLE handle = CreateFileW(win32::Wide(probe).c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS) return cannot_take(FailureOf(error).err);
  } else {
    CloseHandle(handle);
  }
  if (IsFolder(target)) return "'" + target + "' is a directory";
  return {};
}

namespace {

// Whether this process may open the existing file at path with rights.
bool MayOpen(const std::string& path, DWORD rights) {
  const HANDLE file =
      CreateFileW(win32::Wide(path).c_str(), rights, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_ACCESS_DENIED;
  CloseHandle(file);
  return true;
}

}  // namespace

std::string ReplaceProblem(std::string_view dos_path) {
  if (std::string problem = NewFileProblem(dos_path); !problem.empty()) return problem;
  const std::string target = ReplacementTarget(dos_path);
  const DWORD attributes = AttributesOf(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if (attributes & FILE_ATTRIBUTE_READONLY) return "'" + target + "' is read-only";
  if (!MayOpen(target, GENERIC_WRITE))
    return "'" + target + (MayOpen(target, GENERIC_READ) ? "' is read-only (" : "' cannot be read or written (") +
           std::strerror(EACCES) + ")";
  return {};
}

std::string ReadProblem(std::string_view dos_path) {
  const std::string path = ResolvePath(dos_path);
  if (AttributesOf(path) == INVALID_FILE_ATTRIBUTES || MayOpen(path, GENERIC_READ)) return {};
  return "'" + path + "' cannot be read (" + std::strerror(EACCES) + ")";
}

void RenameOver(const File& from, std::string_view to_path) { RenameOverExact(from, ResolvePath(to_path)); }

void SetNewNameLetters(std::function<std::string()> letters) { newNameLetters() = std::move(letters); }

namespace {

// True when the file open on handle belongs to this process's user.
bool OwnedByThisUser(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return false;
  bool mine = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    BYTE buffer[256];
    DWORD size = 0;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size))
      mine = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return mine;
}

// ".NAME." + eight letters + ".new", the letters those NameBeside gives.
bool IsNewFileName(const std::string& entry, const std::string& prefix) {
  constexpr std::size_t kLetterCount = 8;
  const std::string suffix = ".new";
  if (entry.size() != prefix.size() + kLetterCount + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  return entry.substr(prefix.size(), kLetterCount).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") ==
         std::string::npos;
}

// The new files that earlier replacements of target made and never renamed
// (their saver was killed in between): only this user's own files of that
// name, unchanged for longer than any replacement takes. Nothing here is
// worth failing the replacement for.
void RemoveStaleNewFiles(const std::string& target) {
  const auto [folder, base] = Split(target);
  const std::string prefix = "." + base.substr(0, 200) + ".";
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(win32::Wide(folder + prefix + "*.new").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  constexpr std::uint64_t kTicksPerSecond = 10000000;
  do {
    const std::string name = win32::Narrow(entry.cFileName);
    if (!IsNewFileName(name, prefix) ||
        (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        ticks(now) < ticks(entry.ftLastWriteTime) + kStaleNewFileSeconds * kTicksPerSecond)
      continue;
    const HANDLE file = CreateFileW(win32::Wide(folder + name).c_str(), READ_CONTROL | DELETE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    if (OwnedByThisUser(file)) {
      FILE_DISPOSITION_INFO gone{};
      gone.DeleteFile = TRUE;
      SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
    }
    CloseHandle(file);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

}  // namespace

File ReplaceWhole(std::string_view dos_path, std::string_view bytes, Flush flush, const File* held,
                  const FileIdentity* replacing) {
  const std::string target = ReplacementTarget(dos_path);
  RemoveStaleNewFiles(target);
  return ReplaceWholeAt(target, bytes, flush, held, replacing);
}

File ReplaceWholeAt(const std::string& target, std::string_view bytes, Flush flush, const File* held,
                   const FileIdentity* replacing) {
  // A name of our own, created exclusively (CREATE_NEW fails on anything at
  // the name, a link too): what another user left there is not ours to use.
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string beside;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
    beside = NameBeside(target, ".new");
    // The access list for MakeReadableByAll; no delete access (DeletingHandle).
    handle = CreateFileW(win32::Wide(beside).c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                         kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    const DWORD error = GetLastError();
    if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 100) continue;
    Failure failure = FailureOf(error);
    if (failure.err == ENOENT) failure.number = kPathNotFound;
    throw DosError(failure.number, "cannot create a new file beside " + target + ": " + Why(failure));
  }
  File file(FdOf(handle), beside);
  try {
    if (!TryLock(handle, true)) throw DosError(kPermissionDenied, "sharing conflict on " + beside);
    file.Write(bytes);
    if (flush == Flush::ToDisk) file.Sync();
    RequireLockStillNamed(held, target, replacing);  // as late as can be: the gap left is the rename's own
    RenameOverExact(file, target);
  } catch (...) {
    DeleteOnClose(handle, beside);  // the old file stays as it was
    throw;
  }
  return file;
}

bool FindFirst(std::string_view pattern) {
  const std::string resolved = ResolvePath(pattern);
  const auto slash = resolved.find_last_of("/\\:");
  const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  if (name.empty()) return false;
  if (!HasWildcard(name)) {
    const DWORD attributes = AttributesOf(resolved);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
  }
  const std::string dir = slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1);
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(win32::Wide(dir + "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Running out of handles or memory is no answer about the folder.
    if (error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
      Fail("cannot read the folder " + dir, error);
    return false;
  }
  bool found = false;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && Matches(name, win32::Narrow(entry.cFileName)))
      found = true;
  } while (!found && FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

File OpenRegularFile(std::string_view path_view) {
  const std::string path(path_view);
  const DWORD attributes = AttributesOf(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    throw DosError(kPathFileAccessError, path + " is a symbolic link, not a regular file");
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw DosError(kPathFileAccessError, path + " is not a regular file");
  // The link is not followed: one put at the name since is opened itself.
  const HANDLE handle = CreateFileW(win32::Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    Fail("cannot open " + path, error);
  }
  File file(FdOf(handle), path);
  // A device (CON, NUL, COM1) or a pipe is no regular file either, whatever
  // attributes its name shows; the sysop is told which it is.
  if (const DWORD type = GetFileType(handle); type != FILE_TYPE_DISK)
    throw DosError(kPathFileAccessError,
                   path + (type == FILE_TYPE_PIPE ? " is a pipe" : " is a device") + ", not a regular file");
  bool ok = false;
  const BY_HANDLE_FILE_INFORMATION info = InformationOf(handle, ok);
  if (!ok || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    throw DosError(kPathFileAccessError, path + " is not a regular file");
  return file;
}

File OpenRegularFileOrOwnLink(std::string_view dos_path) {
  const std::string path(dos_path);
  if (const DWORD attributes = AttributesOf(path);
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    throw NotARegularFile(path, "a directory");
  // Making a link takes a privilege here: a link at the name is the sysop's.
  // A file replaced whole that is aside for a moment is waited for.
  const HANDLE handle = OpenExisting(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) Fail("cannot open " + path, GetLastError());
  File file(FdOf(handle), path);
  bool ok = false;
  const BY_HANDLE_FILE_INFORMATION info = InformationOf(handle, ok);
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_PIPE) throw NotARegularFile(path, "a pipe");
  if (type != FILE_TYPE_DISK) throw NotARegularFile(path, "a device");
  if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    throw NotARegularFile(path, "a directory");
  return file;
}

File OpenLockFile(std::string_view dos_path, std::string_view) {
  const std::string path = ResolvePath(dos_path);
  const DWORD attributes = AttributesOf(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    throw DosError(kPathFileAccessError, "the lock file " + path + " is a symbolic link");
  // The access list is the folder's, as for every file of the door: the
  // folder's list decides who may open anything in it (the install guide).
  const HANDLE handle = CreateFileW(win32::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Failure failure = FailureOf(GetLastError());
    if (failure.err == ENOENT) failure.number = kPathNotFound;
    throw DosError(failure.number, "cannot open the lock file " + path + ": " + Why(failure));
  }
  File file(FdOf(handle), path);
  bool ok = false;
  const BY_HANDLE_FILE_INFORMATION info = InformationOf(handle, ok);
  if (GetFileType(handle) != FILE_TYPE_DISK || !ok ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    throw DosError(kPathFileAccessError, "the lock file " + path + " is not a regular file");
  return file;
}

std::string LockFileProblem(std::string_view dos_path) {
  const std::string path = ResolvePath(dos_path);
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "the lock file " + path + " is a symbolic link";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "the lock file " + path + " is not a regular file";
  return {};
}

SharedFileCheck CheckSharedFile(std::string_view dos_path, std::string_view lock_path) {
  SharedFileCheck check;
  check.found = FindFirst(dos_path);
  if (!check.found) return check;
  check.replaceProblem = ReplaceProblem(dos_path);
  if (!check.replaceProblem.empty()) return check;
  try {
    check.lock = OpenLockFile(lock_path, dos_path);
  } catch (const DosError& e) {
    check.lockProblem = e.what();
  }
  return check;
}

// Files have no group here: a folder is shared through its access list.
bool InGroupSharedFolder(std::string_view) { return false; }
void ShareWithGroup(std::string_view, bool) {}
void ShareWithGroup(const File&, bool) {}

void MakeRealDirectory(std::string_view path_view) {
  const std::string path(path_view);
  if (CreateDirectoryW(win32::Wide(path).c_str(), nullptr)) return;
  const DWORD error = GetLastError();
  const DWORD attributes = AttributesOf(path);
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
    throw DosError(kPathFileAccessError,
                   path + ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? " is a symbolic link" : " is not a directory") +
                       "; a real directory is wanted there");
  }
  Failure failure = FailureOf(error);
  if (failure.err == ENOENT) failure.number = kPathNotFound;
  throw DosError(failure.number, "cannot make the directory " + path + ": " + Why(failure));
}

std::string MoveIntoFolder(std::string_view path_view, std::string_view folder_view, std::string_view name) {
  const std::string path(path_view), folder(folder_view);
  const DWORD attributes = AttributesOf(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) Fail("cannot move " + path + " into " + folder, GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    throw DosError(kPathFileAccessError, "cannot move " + path + " into " + folder + ": it is a symbolic link");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw DosError(kPathFileAccessError, "cannot move " + path + " into " + folder + ": " + std::strerror(ENOTDIR));
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces an entry.
  std::string given(name);
  for (int n = 1;; ++n) {
    if (MoveFileExW(win32::Wide(path).c_str(), win32::Wide(folder + "\\" + given).c_str(), 0)) return given;
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) Fail("cannot move " + path + " into " + folder, error);
    given = std::string(name) + "." + std::to_string(n);
  }
}

// No signal ends a program at a size limit here: a write past one fails.
void WritesFailPastSizeLimit() {}

std::string CurrentDirectoryPath() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring dir(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, dir.data());
  dir.resize(length);
  return win32::Narrow(dir);
}

bool ChangeDirectoryPath(std::string_view path) {
  return SetCurrentDirectoryW(win32::Wide(ResolvePath(path)).c_str()) != 0;
}

}  // namespace host
