// host/files.h: DOS files. Names are case-blind (on a POSIX system resolved
// component by component, an exact match winning), the three DOS sharing
// modes are advisory locks between processes (flock() there, a lock on a byte
// past any data on Windows), and failures carry the DOS error number the
// program's error trap expects.
//
// Files the programs make, and files replaced whole:
//
// Files are created with mode 0666 less the umask, so the sysop's umask decides who shares them; in
// a set-group-ID directory (the door folder `jpsetup --init --group` makes) every file and folder
// the programs make is the group's whatever the umask: `host::ShareWithGroup` adds the group's read
// and write (search for a folder) to what the umask gave, when the file is this user's: the error
// log on every append (so an older log of ours is opened too), a first bulletin or page, the
// configuration, the score file `jpsetup` makes (0660, closed to others), the watch folder (host/watch/watch.h).
// Every file replaced whole (score file, hall of fame, bulletins, jpscores' page, JSON and
// hall-of-fame bulletins, every jpleague file) goes through `host::ReplaceWhole`: the new contents
// go into a file beside the old one under a hidden name of its own (`.NAME.xxxxxxxx.new`), created
// exclusively and never through a link, so nothing another user who may write the folder put there
// is written through or in the way; any failure removes it and leaves the old file as it was. A
// symbolic link at the final name is followed (a sysop's bulletin linked into the BBS's text folder
// stays linked) only when it belongs to the program's own user or to root, link by link through a
// chain, each link's owner and contents read through one `O_PATH` descriptor; another user's link
// is refused (`host::LinkRefused`, error 75, naming the link and its owner) before anything is
// made, as the kernel's protected_symlinks refuses it in a sticky folder: the door logs that one
// line and ends the bulletins as on a bad path (the load's save check refuses a score file linked
// so), jpscores and jpleague fail with it. It takes over the old file's owner, group and
// permissions on its descriptor before the rename, as far as the user may, never the set-user-ID
// and set-group-ID bits: the group only for a member, and where the group cannot be kept its
// permission bits go no further than the umask gave the new file. Before making its new file,
// `ReplaceWhole` removes the hidden new files of that same name that killed saves left
// (`.NAME.xxxxxxxx.new` of that name only, the user's own regular files with one link, unchanged
// for an hour by the clock that stamps files); `ReplaceWholeAt`, for names that are never replaced
// again, reads no folder. Where the eight letters of a hidden name come from can be set
// (`SetNewNameLetters`), so that tests plant files under the names to come. jpscores and jpleague
// ignore SIGXFSZ as the door does, so a file-size limit is a failed write (EFBIG) like a full disk,
// not a death half way.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace host {

// DOS error numbers as the game's error trap numbers them.
enum DosErrorNumber : int {
  kDeviceIoError = 57,
  kFileNotFound = 53,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kTooManyFiles = 67,       // no descriptor left for the process or the system
  kPermissionDenied = 70,   // sharing conflict
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

class DosError : public std::runtime_error {
 public:
  DosError(int number, const std::string& what, std::string holder = {})
      : std::runtime_error(what), number_(number), holder_(std::move(holder)) {}
  int number() const { return number_; }
  // For a sharing conflict: who holds the lock ("process 4242 of user bbs2"),
  // where the system can tell; empty otherwise.
  const std::string& holder() const { return holder_; }

 private:
  int number_;
  std::string holder_;
};

// The DosError (75) of a name that stands for something other than a
// regular file, or for a link that is not to be followed; kind says what
// stands there ("a FIFO", "a symbolic link of user 1001").
class NotARegularFile : public DosError {
 public:
  NotARegularFile(const std::string& path, const std::string& kind)
      : DosError(kPathFileAccessError, path + " is not a regular file: " + kind), kind_(kind) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

// Maps an errno value of a file operation to its DOS number.
int DosNumberOfErrno(int err);

// The path on disk that a DOS-style name means. On a POSIX system
// backslashes separate components too, and a drive prefix "X:" is dropped;
// each existing component is found without regard to letter case (an exact
// match wins); a last component that does not exist keeps the name as given,
// so a new file is created under it. Windows takes the name as it is.
std::string ResolvePath(std::string_view dos_path);

// Whether path names its file from the root, as this system writes paths
// ("/..." on POSIX; "C:\..." or "\\server\..." on Windows).
bool IsAbsolutePath(std::string_view path);

enum class Sharing { Compatibility, DenyWrite, DenyReadWrite };
enum class Access { Read, WriteNew, Append, ReadWrite };
// Whether a file replaced whole reaches the disk before it takes the name.
enum class Flush { ToDisk, No };

// What tells one file on the disk from another under the same name: its
// device and inode (its volume and file index on Windows).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool known = false;
};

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
  std::size_t Read(void* buffer, std::size_t bytes);  // all asked for, less only at the end
  void Write(std::string_view bytes);
  void Sync();                                 // flush to the disk
  // Takes the lock sharing asks for (DenyWrite shared, DenyReadWrite
  // exclusive) on this open file, waiting up to lock_wait_ms as Open does;
  // a conflict throws DosError 70 naming the holder where the system can.
  void Lock(Sharing sharing, int lock_wait_ms);
  void Close();                                // reports errors, unlike the destructor
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // True when path (case-blind) names this very file on the disk: a lock
  // taken on a file that a rename has since replaced protects nothing.
  bool IsNamedBy(std::string_view path) const;
  // Which file this is; not known when the system will not say.
  FileIdentity Identity() const;

 private:
  friend File ReplaceWholeAt(const std::string& path, std::string_view bytes, Flush flush, const File* held,
                             const FileIdentity* replacing);
  friend File OpenRegularFile(std::string_view path);
  friend File OpenRegularFileOrOwnLink(std::string_view dos_path);
  friend File OpenLockFile(std::string_view dos_path, std::string_view shared_file);
  friend struct FileOpening;  // a system's own ways of opening, inside host/
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
  bool regular_ = false;  // seen to be a regular file when it was opened
};

// A symbolic link at the name of a file to be replaced whole that belongs to
// neither this program's user nor root: another user who may write the folder
// could have put it there to have the program write over a file of its own
// (the configuration, the score file). It is not followed, and nothing is
// written; the text names the link and its owner.
class LinkRefused : public DosError {
 public:
  LinkRefused(const std::string& link, const std::string& owner)
      : DosError(kPathFileAccessError, "'" + link + "' is a symbolic link owned by " + owner +
                                           ", not by this program's user or root: not followed, nothing written") {}
};

// The file that replacing path must replace: ResolvePath with a symbolic
// link at the end followed, so that a sysop's linked file stays linked; a
// link that is another user's is refused (LinkRefused), as the kernel's
// protected_symlinks refuses it in a sticky folder.
std::string ReplacementTarget(std::string_view dos_path);

// Why replacing the file at dos_path whole (a new file beside it, renamed
// over it) would fail: its directory cannot take a new file, a directory
// stands at the name, the file is read-only (no write permission for anyone,
// or none for this process; one this process can neither read nor write is
// told so), or it is another user's in a sticky directory, or its name is a
// link another user owns (LinkRefused). Empty when it would succeed. The text
// names the directory, the file or the link.
std::string ReplaceProblem(std::string_view dos_path);
// The same for a file that ReplaceWhole may replace whatever its own
// permissions (a bulletin): only the directory, a directory at the name and
// another user's link count.
std::string NewFileProblem(std::string_view dos_path);
// Why this process could not open the file at dos_path (case-blind) for
// reading, as the system's own access check answers for its user; empty when
// it could or the file is not there.
std::string ReadProblem(std::string_view dos_path);

// Gives the open file from the name to_path in one step, replacing the file
// there (a reader sees the old or the new one, never a mix). The new file
// takes over the old one's owner, group and permissions as far as this user
// may set them, never its set-user-ID and set-group-ID bits; where the group
// cannot be kept, the group's permissions are no more than the umask gave the
// new file. (On Windows the new file has the
// access list its folder hands down. Where the system cannot rename over a
// file others hold open, the old file first steps aside under a hidden name
// of its own, and an opening that meets the gap waits for the new one.)
void RenameOver(const File& from, std::string_view to_path);

// Puts bytes in place of the file at dos_path (ReplacementTarget) in one
// step. The new file is made beside it under a name of its own, created
// exclusively and never through a link, so nothing another user put in the
// directory is written through; then written, flushed when asked, and renamed
// over the old file (RenameOver). Returns the new file, still open and
// exclusively locked. On any failure the old file stays as it was and the new
// one is removed; the DosError names the file or the directory. New files of
// earlier replacements of the same file that a killed saver left behind
// (ours by owner and name, untouched for kStaleNewFileSeconds) are removed
// first.
// held, when given, is the lock file whose lock guards the replacement: when
// it has left its name by the moment of the rename (see TakeLockFile),
// nothing is replaced and LockFileReplaced is thrown. replacing, when given,
// is the file that was read under that lock: another file at the name by the
// moment of the rename means the lock did not keep a writer out (one who
// found the lock file gone made another), and LockFileReplaced is thrown too.
File ReplaceWhole(std::string_view dos_path, std::string_view bytes, Flush flush, const File* held = nullptr,
                  const FileIdentity* replacing = nullptr);
// The same for a path taken exactly as given (not case-blind, a link at the
// end not followed): a new name in a folder of many files needs no look
// through the folder, so none is looked for what killed savers left.
File ReplaceWholeAt(const std::string& path, std::string_view bytes, Flush flush, const File* held = nullptr,
                   const FileIdentity* replacing = nullptr);

// Longer than any replacement takes from making its new file to renaming it.
constexpr int kStaleNewFileSeconds = 60 * 60;

// Where the eight letters of a new file's hidden name (".NAME.xxxxxxxx.new")
// come from: the system's randomness, unless a test gives a source (eight of
// a to z and 0 to 9 on each call) to plant files under the names to come. An
// empty function gives the randomness back.
void SetNewNameLetters(std::function<std::string()> letters);

// DOS find-first: true when a regular file matches the pattern; * and ? in
// the last component match without regard to case. Directories never match.
bool FindFirst(std::string_view pattern);

// Appends one line (the text and CR LF) to a file, creating it, without any
// sharing restriction; throws DosError on failure.
void AppendLine(std::string_view path, std::string_view text);

// Opens the file at path (as given, not case-blind) for reading when it is a
// regular file: a symbolic link is not followed, and a FIFO, a device or a
// directory is refused without waiting on it, each as DosError 75.
File OpenRegularFile(std::string_view path);

// Opens the file that dos_path (case-blind) names for reading when it is a
// regular file. A symbolic link at the final name is followed only when it
// belongs to this program's user or to root, as the kernel's
// protected_symlinks does in sticky folders: the sysop's own link works,
// another user's link is refused. That, a FIFO, a device or a directory is
// NotARegularFile, found without waiting on it; a name that is not there is
// DosError 53. (On Windows, where making a link
// takes a privilege, a link is followed; devices and pipes are refused.)
File OpenRegularFileOrOwnLink(std::string_view dos_path);
// The whole of the file OpenRegularFileOrOwnLink opens, when it holds no more
// than most_bytes: a larger one throws DosError 75 once that much is read.
// read, when given, receives which file it was.
std::string ReadRegularFileOrOwnLink(std::string_view dos_path, std::size_t most_bytes, FileIdentity* read = nullptr);
// The lock file of a shared file (JACKPOTR.LCK beside JACKPOTR.SCO): the
// programs that read and replace the shared file lock this one instead, so
// that being able to read the shared file (as others may) is not enough to
// stop them. Opened at dos_path (case-blind), created when missing; a regular
// file, never through a link. On a POSIX system its owner may use it and, in
// a set-group-ID folder, its group, and nobody else whatever the umask (one
// of ours is set so at each opening); the group shares it also where it may
// write shared_file (an older install shared without the bit). Another
// user's that others may open, or one we may not open, is refused (DosError
// 75 saying why). On
// Windows it takes the access list its folder hands down, as every file of
// the door does: who may open it there is the folder's business.
File OpenLockFile(std::string_view dos_path, std::string_view shared_file);
// Why OpenLockFile would refuse the lock file at dos_path, told without
// creating, changing or locking anything (a sysop's dry run); empty when it
// would serve or is not there yet.
std::string LockFileProblem(std::string_view dos_path);

// The lock file at dos_path (OpenLockFile, or opened when given) locked as
// sharing asks, waiting up to lock_wait_ms in all. A lock on a file that has
// left its name meanwhile (a clean-up job removed it, or put another in its
// place) guards nothing, as the next program locks the file now at the name:
// the lock is then taken again on that one, until the file locked is the one
// named.
File TakeLockFile(std::string_view dos_path, std::string_view shared_file, Sharing sharing, int lock_wait_ms,
                  File opened = File());
// The lock file held has left its name (removed or replaced while locked),
// so another program may hold the lock on the new one: a replacement it
// guarded was not made. Whoever holds it takes the lock again
// (TakeLockFile) and starts over from its reading.
class LockFileReplaced : public DosError {
 public:
  explicit LockFileReplaced(const std::string& lock_path)
      : DosError(kPermissionDenied, "the lock file " + lock_path + " was removed or replaced while it was locked") {}
};
// Under the virtual clock (tests), the real time a waiter lets another
// process hold a lock before the wait counts as having reached its bound:
// 2 s, enough for a node that lets go within milliseconds. Many nodes taking
// turns on a slow or emulated machine need longer.
void SetVirtualLockPatienceMs(int ms);
int VirtualLockPatienceMs();

// Throws LockFileReplaced when held is given and is no longer the file at
// its own path, or when replacing is given and another file stands at
// target (a path as ReplaceWholeAt takes it).
void RequireLockStillNamed(const File* held, const std::string& target = {}, const FileIdentity* replacing = nullptr);
// Whether the file at path (exactly as given, a link followed) is the one
// identity names; false when nothing is there.
bool IsFileAt(const std::string& path, const FileIdentity& identity);

// What a program must know of a shared file it will replace before it reads
// it, in this order, stopping at the first that fails: whether it is there
// (FindFirst), why replacing it would fail (ReplaceProblem), and its lock
// file opened but not locked (OpenLockFile), or why that cannot serve (the
// DosError's text). One look at the file and its folder serves all three.
struct SharedFileCheck {
  bool found = false;
  std::string replaceProblem;
  std::string lockProblem;
  File lock;
};
SharedFileCheck CheckSharedFile(std::string_view dos_path, std::string_view lock_path);

// True when the folder that holds path is shared by a group: set-group-ID on
// a POSIX system, where every file the programs create there is made usable
// by the group whatever the umask (never on Windows).
bool InGroupSharedFolder(std::string_view path);
// Gives the group read and write (and, for a folder, search) on what path
// names, as InGroupSharedFolder wants, when it is this user's; others keep what
// they had unless close_to_others. Does nothing outside such a folder or on
// Windows. Failures are ignored: the file stays as the umask made it.
void ShareWithGroup(std::string_view path, bool close_to_others);
void ShareWithGroup(const File& file, bool close_to_others);

// Makes the directory at path (as given) unless it is there; a symbolic link
// or anything else in its place is refused as DosError 75.
void MakeRealDirectory(std::string_view path);

// Moves the entry at path into the directory folder as name, or as name.1,
// name.2, ... when that is taken (nothing there is replaced). A folder that is
// a symbolic link is refused as DosError 75. Returns the name it got.
std::string MoveIntoFolder(std::string_view path, std::string_view folder, std::string_view name);

// Past the file-size limit (ulimit -f) a write then fails with EFBIG, a
// DosError like a full disk, instead of the signal ending the program half
// way through a replacement. The door does this with its other signals.
void WritesFailPastSizeLimit();

// Current directory of the process.
std::string CurrentDirectoryPath();
// Changes it; false on failure.
bool ChangeDirectoryPath(std::string_view path);

}  // namespace host
