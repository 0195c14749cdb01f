// host/win32/handles.cpp: Winsock start-up and the threads that read and
// write pipes and files for the lines.
#include "host/win32/handles.h"

#include <algorithm>
#include <cstring>

namespace host::win32 {

bool StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

bool IsSocket(WaitHandle handle) {
  if (handle == kNoHandle || !StartWinsock()) return false;
  int type = 0;
  int size = sizeof type;
  return getsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0;
}

std::string ErrorText(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

namespace {

void StopThread(HANDLE thread) {
  if (thread == nullptr) return;
  CancelSynchronousIo(thread);  // a read or write blocked in the system
  WaitForSingleObject(thread, 200);
  CloseHandle(thread);
}

}  // namespace

struct HandleReader::Shared {
  HANDLE source;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE room = CONDITION_VARIABLE_INIT;
  std::string buffer;
  std::size_t head = 0;
  bool ended = false;
  bool stop = false;
  explicit Shared(HANDLE h) : source(h) {}
  ~Shared() { CloseHandle(ready); }
  std::size_t Held() const { return buffer.size() - head; }
};

namespace {

DWORD WINAPI ReadLoop(void* parameter) {
  const std::unique_ptr<std::shared_ptr<HandleReader::Shared>> own(
      static_cast<std::shared_ptr<HandleReader::Shared>*>(parameter));
  auto& s = **own;
  char chunk[4096];
  for (;;) {
    {
      Locked locked(s.lock);
      while (!s.stop && s.Held() >= Channel::kInputLimit) SleepConditionVariableSRW(&s.room, &s.lock, INFINITE, 0);
      if (s.stop) return 0;
    }
    DWORD got = 0;
    const BOOL ok = ReadFile(s.source, chunk, sizeof chunk, &got, nullptr);
    Locked locked(s.lock);
    if (s.stop) return 0;
    // End of a file, a pipe whose writer is gone, or any failure: the end.
    if (!ok || got == 0) {
      s.ended = true;
      SetEvent(s.ready);
      return 0;
    }
    s.buffer.append(chunk, got);
    SetEvent(s.ready);
  }
}

}  // namespace

HandleReader::HandleReader(HANDLE source) : shared_(std::make_shared<Shared>(source)) {
  thread_ = StartThread(shared_, ReadLoop);
  if (thread_ == nullptr) {
    shared_->ended = true;
    SetEvent(shared_->ready);
  }
}

HandleReader::~HandleReader() {
  {
    Locked locked(shared_->lock);
    shared_->stop = true;
    WakeAllConditionVariable(&shared_->room);
  }
  StopThread(thread_);
}

HANDLE HandleReader::ready() const { return shared_->ready; }

Channel::Io HandleReader::Take(std::uint8_t* into, std::size_t room, std::size_t& got) {
  auto& s = *shared_;
  Locked locked(s.lock);
  got = std::min(room, s.Held());
  if (got > 0) {
    std::memcpy(into, s.buffer.data() + s.head, got);
    s.head += got;
    if (s.Held() == 0) {
      s.buffer.clear();
      s.head = 0;
    }
    WakeAllConditionVariable(&s.room);
  }
  if (s.Held() == 0 && !s.ended) ResetEvent(s.ready);
  if (got > 0) return Channel::Io::Some;
  return s.ended ? Channel::Io::Lost : Channel::Io::Nothing;
}

struct HandleWriter::Shared {
  HANDLE target;
  HANDLE room = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE written = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // nothing waits to be written
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE work = CONDITION_VARIABLE_INIT;
  std::string buffer;
  bool writing = false;
  bool failed = false;
  bool stop = false;
  bool reached = false;  // a byte has been written
  explicit Shared(HANDLE h) : target(h) {}
  ~Shared() {
    CloseHandle(room);
    CloseHandle(written);
  }
};

namespace {

DWORD WINAPI WriteLoop(void* parameter) {
  const std::unique_ptr<std::shared_ptr<HandleWriter::Shared>> own(
      static_cast<std::shared_ptr<HandleWriter::Shared>*>(parameter));
  auto& s = **own;
  std::string chunk;
  for (;;) {
    {
      Locked locked(s.lock);
      while (!s.stop && s.buffer.empty()) SleepConditionVariableSRW(&s.work, &s.lock, INFINITE, 0);
      if (s.stop) return 0;
      chunk.swap(s.buffer);
      s.buffer.clear();
      s.writing = true;
      SetEvent(s.room);
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < chunk.size();) {
      DWORD put = 0;
      const DWORD size = static_cast<DWORD>(std::min<std::size_t>(chunk.size() - done, 1 << 20));
      ok = WriteFile(s.target, chunk.data() + done, size, &put, nullptr) && put > 0;
      done += put;
    }
    chunk.clear();
    Locked locked(s.lock);
    s.writing = false;
    if (!ok) {
      s.failed = true;
      SetEvent(s.room);  // whoever waits learns of it at once
      SetEvent(s.written);
      return 0;
    }
    if (s.buffer.empty()) SetEvent(s.written);
  }
}

}  // namespace

HandleWriter::HandleWriter(HANDLE target) : shared_(std::make_shared<Shared>(target)) {
  thread_ = StartThread(shared_, WriteLoop);
  if (thread_ == nullptr) shared_->failed = true;
}

HandleWriter::~HandleWriter() {
  {
    Locked locked(shared_->lock);
    shared_->stop = true;
    WakeAllConditionVariable(&shared_->work);
  }
  StopThread(thread_);
}

HANDLE HandleWriter::room() const { return shared_->room; }

Channel::Io HandleWriter::Give(const std::uint8_t* from, std::size_t size, std::size_t& put) {
  auto& s = *shared_;
  put = 0;
  if (!s.reached && size > 0) {
    // The first byte is written here and now (one byte never waits for an
    // empty pipe): a line that ended before anything reached it shows at
    // once, as a refused visit, not later as a hang-up. The thread is idle
    // until the buffer holds something.
    DWORD written = 0;
    if (!WriteFile(s.target, from, 1, &written, nullptr) || written != 1) {
      Locked locked(s.lock);
      s.failed = true;
      return Channel::Io::Lost;
    }
    s.reached = true;
    put = 1;
    ++from;
    --size;
  }
  Locked locked(s.lock);
  if (s.failed) return put > 0 ? Channel::Io::Some : Channel::Io::Lost;
  const std::size_t held = s.buffer.size();
  const std::size_t taken = held >= Channel::kOutputLimit ? 0 : std::min(size, Channel::kOutputLimit - held);
  put += taken;
  if (taken == 0) return put > 0 ? Channel::Io::Some : Channel::Io::Nothing;
  s.buffer.append(reinterpret_cast<const char*>(from), taken);
  ResetEvent(s.written);
  if (s.buffer.size() >= Channel::kOutputLimit) ResetEvent(s.room);
  WakeAllConditionVariable(&s.work);
  return Channel::Io::Some;
}

bool HandleWriter::WaitWritten(int timeout_ms) {
  if (WaitForSingleObject(shared_->written, static_cast<DWORD>(std::max(timeout_ms, 0))) != WAIT_OBJECT_0) return false;
  Locked locked(shared_->lock);
  return !shared_->failed;
}

}  // namespace host::win32
