// host/files.h: DOS files on a POSIX system. Names are case-blind (resolved
// component by component, an exact match winning), the three DOS sharing
// modes are advisory locks between processes, and failures carry the DOS
// error number the program's error trap expects.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// DOS error numbers as the game's error trap numbers them.
enum DosErrorNumber : int {
  kDeviceIoError = 57,
  kFileNotFound = 53,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kPermissionDenied = 70,   // sharing conflict
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

class DosError : public std::runtime_error {
 public:
  DosError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// Maps an errno value of a file operation to its DOS number.
int DosNumberOfErrno(int err);

// The path on disk that a DOS-style name means. Backslashes separate
// components too, and a drive prefix "X:" is dropped. Each existing component
// is found without regard to letter case (an exact match wins); a last
// component that does not exist keeps the name as given, so a new file is
// created under it.
std::string ResolvePath(std::string_view dos_path);

enum class Sharing { Compatibility, DenyWrite, DenyReadWrite };
enum class Access { Read, WriteNew, Append, ReadWrite };

// A move-only open file; the destructor closes it and never throws.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens path (case-blind). A sharing conflict with another process throws
  // DosError 70 after waiting up to lock_wait_ms (on the program's clock) for
  // the other side.
  static File Open(std::string_view path, Access access, Sharing sharing, int lock_wait_ms = 0);

  std::string ReadAll();                       // from the current position
  std::size_t Read(void* buffer, std::size_t bytes);
  void Write(std::string_view bytes);
  void Sync();                                 // flush to the disk
  void Close();                                // reports errors, unlike the destructor
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // True when path (case-blind) names this very file on the disk: a lock
  // taken on a file that a rename has since replaced protects nothing.
  bool IsNamedBy(std::string_view path) const;

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

// The file that replacing path must replace: ResolvePath with a symbolic
// link at the end followed, so that a linked file stays linked.
std::string ReplacementTarget(std::string_view dos_path);

// Why replacing the file at dos_path whole (a new file beside it, renamed
// over it) would fail: its directory cannot take a new file, the file is
// read-only (no write permission for anyone, or none for this process), or
// it is another user's in a sticky directory.
// Empty when it would succeed. The text names the directory or the file.
std::string ReplaceProblem(std::string_view dos_path);

// Gives the open file from the name to_path in one step, replacing the file
// there (a reader sees the old or the new one, never a mix). The new file
// takes over the old one's owner, group and permissions as far as this user
// may set them; where the group cannot be kept, the group's permissions are no
// more than the umask gave the new file.
void RenameOver(const File& from, std::string_view to_path);

// DOS find-first: true when a regular file matches the pattern; * and ? in
// the last component match without regard to case. Directories never match.
bool FindFirst(std::string_view pattern);

// Appends one line (the text and CR LF) to a file, creating it, without any
// sharing restriction; throws DosError on failure.
void AppendLine(std::string_view path, std::string_view text);

// Current directory of the process.
std::string CurrentDirectoryPath();
// Changes it; false on failure.
bool ChangeDirectoryPath(std::string_view path);

}  // namespace host
