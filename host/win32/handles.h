// host/win32/handles.h: what the Windows lines share: Winsock, and reading
// and writing a pipe or file, which Windows cannot wait on or use without
// blocking, on a thread of its own behind an event the waits can watch.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/line/channel.h"

namespace host::win32 {

// Winsock, started once for the process; false when it cannot start.
bool StartWinsock();
// Whether handle is a socket (getsockopt answers for it).
bool IsSocket(WaitHandle handle);
// The last Windows error as text, for a problem line.
std::string ErrorText(DWORD error);
// A COM port the BBS opened and the door inherited (DOOR32.SYS comm type 1):
// the same line as a port opened by name, left open at the end.
std::unique_ptr<Channel> MakeInheritedSerialChannel(HANDLE port, std::string& problem);

// A lock held for a scope.
class Locked {
 public:
  explicit Locked(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~Locked() { ReleaseSRWLockExclusive(&lock_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SRWLOCK& lock_;
};

// Starts body on a thread that owns a reference of its own to shared: a
// thread stuck in a read that cannot be cancelled outlives its channel
// safely. Null when no thread could start.
template <typename Shared>
HANDLE StartThread(const std::shared_ptr<Shared>& shared, DWORD(WINAPI* body)(void*)) {
  auto* own = new std::shared_ptr<Shared>(shared);
  HANDLE thread = CreateThread(nullptr, 64 * 1024, body, own, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) delete own;
  return thread;
}

// Reads a pipe or file on a thread of its own into a buffer of up to
// Channel::kInputLimit bytes, then waits for room: a flood that is never
// taken costs no more. ready() is set while bytes or the end wait.
class HandleReader {
 public:
  explicit HandleReader(HANDLE source);
  ~HandleReader();
  HandleReader(const HandleReader&) = delete;
  HandleReader& operator=(const HandleReader&) = delete;

  HANDLE ready() const;
  // What arrived, up to room bytes; Lost once the end was read and taken.
  Channel::Io Take(std::uint8_t* into, std::size_t room, std::size_t& got);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  HANDLE thread_ = nullptr;
};

// Writes to a pipe or file on a thread of its own from a buffer of up to
// Channel::kOutputLimit bytes. room() is set while the buffer takes more.
class HandleWriter {
 public:
  explicit HandleWriter(HANDLE target);
  ~HandleWriter();
  HandleWriter(const HandleWriter&) = delete;
  HandleWriter& operator=(const HandleWriter&) = delete;

  HANDLE room() const;
  // Takes what fits; Lost once a write failed (the reader is gone).
  Channel::Io Give(const std::uint8_t* from, std::size_t size, std::size_t& put);
  // Waits up to timeout_ms until everything given has been written.
  bool WaitWritten(int timeout_ms);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  HANDLE thread_ = nullptr;
};

}  // namespace host::win32
