// host/shared_files.cpp: a lock file taken and kept at its name, and files
// read by the drop files' rule, the same on every system.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/files.h"

namespace host {

namespace {

int virtual_lock_patience_ms = 2000;

// A clean-up job that removes the lock file in a loop cannot keep a program
// waiting for ever: after this many files locked and gone, it gives up.
constexpr int kMostLockFilesTried = 1000;

}  // namespace

File TakeLockFile(std::string_view dos_path, std::string_view shared_file, Sharing sharing, int lock_wait_ms,
                  File opened) {
  const std::int64_t give_up = NowMs() + lock_wait_ms;
  File lock = opened.is_open() ? std::move(opened) : OpenLockFile(dos_path, shared_file);
  for (int tried = 1;; ++tried) {
    lock.Lock(sharing, static_cast<int>(std::max<std::int64_t>(give_up - NowMs(), 0)));
    if (lock.IsNamedBy(lock.path())) return lock;
    if (tried == kMostLockFilesTried)
      throw DosError(kPermissionDenied, "the lock file " + lock.path() + " is removed or replaced again and again");
    lock = OpenLockFile(dos_path, shared_file);  // lets go of the old one
  }
}

void SetVirtualLockPatienceMs(int ms) { virtual_lock_patience_ms = ms; }
int VirtualLockPatienceMs() { return virtual_lock_patience_ms; }

void RequireLockStillNamed(const File* held, const std::string& target, const FileIdentity* replacing) {
  if (held == nullptr) return;
  if (!held->IsNamedBy(held->path())) throw LockFileReplaced(held->path());
  if (replacing != nullptr && replacing->known && !IsFileAt(target, *replacing)) throw LockFileReplaced(held->path());
}

std::string ReadRegularFileOrOwnLink(std::string_view dos_path, std::size_t most_bytes, FileIdentity* read) {
  File file = OpenRegularFileOrOwnLink(dos_path);
  if (read != nullptr) *read = file.Identity();
  // Read straight into the text, a page at a time at first: these files are
  // small, and a start-up that touches fewer pages answers sooner.
  std::string bytes(4096, '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(std::min(bytes.size() * 2, most_bytes + 1));
    const std::size_t got = file.Read(bytes.data() + have, bytes.size() - have);
    have += got;
    if (have > most_bytes)
      throw DosError(kPathFileAccessError, file.path() + " is larger than " + std::to_string(most_bytes) + " bytes");
    if (have < bytes.size()) break;  // Read gives less only at the end
  }
  file.Close();
  bytes.resize(have);
  return bytes;
}

}  // namespace host
