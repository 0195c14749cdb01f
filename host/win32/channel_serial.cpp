// host/win32/channel_serial.cpp: a real serial port (COMn) with a modem on
// it. The BBS set the speed and format; we only take software flow control
// and character replacement out of the way, and read and drive the real
// modem lines. A COM port by name (`COM1`, `\\.\COM10`) is opened here; an
// inherited handle (`comhandle:N`, DOOR32.SYS comm type 1, BBSDEV.DRP's
// winserial; one `GetCommState` refuses is refused naming it) is the same
// line, given back at the end with its settings as the BBS left them.
//
// A caller's key wakes the door's wait the moment it arrives, whatever the
// handle, so that it is echoed at once; an idle line wakes nothing, or at
// most once a second to read the modem lines:
// - A port opened for overlapped I/O keeps a WaitCommEvent pending, whose
//   event the waits watch: it fires for a byte and for a change of DCD,
//   CTS, DSR or RI.
// - Where the driver refuses WaitCommEvent (wine's COM port on a pseudo-
//   terminal does, with error 50, and so do some drivers), a one-byte read
//   is kept pending instead, and the modem lines are read once a second.
// - A handle the BBS opened without overlapped I/O lets one call at a time
//   through on Windows (a WriteFile waits behind a ReadFile blocked in
//   another thread, and so do GetCommModemStatus and EscapeCommFunction):
//   there one thread blocks in a one-byte read, which returns as soon as a
//   byte comes or after a second, and another writes, first cancelling the
//   reader's read (CancelSynchronousIo) so that its write need not wait for
//   it. Where a read cannot be cancelled (wine) the system runs the two side
//   by side. The threads read the modem lines between their calls; the
//   door's thread never touches the handle.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "host/line/channel.h"
#include "host/clock.h"
#include "host/win32/handles.h"

namespace host {
namespace {

constexpr std::int64_t kLinesPollMs = 1000;  // a port that cannot report its modem lines
constexpr DWORD kReadWaitMs = 1000;          // a blocking read's longest wait for its first byte

ModemLines LinesOf(DWORD bits) {
  return {(bits & MS_RLSD_ON) != 0, (bits & MS_CTS_ON) != 0, (bits & MS_DSR_ON) != 0, (bits & MS_RING_ON) != 0};
}

// The port as the BBS left it: given back at the end, except that DTR stays
// as it is (our close must not hang up the caller). A port opened here is
// closed here; an inherited one stays the BBS's.
struct PortHold {
  HANDLE port;
  DCB saved;
  COMMTIMEOUTS savedTimeouts{};
  DWORD savedMask = 0;
  bool owned;
  PortHold(HANDLE p, const DCB& dcb, bool own) : port(p), saved(dcb), owned(own) {
    GetCommTimeouts(port, &savedTimeouts);
    GetCommMask(port, &savedMask);
  }
  ~PortHold() {
    SetCommMask(port, savedMask);
    SetCommTimeouts(port, &savedTimeouts);
    DCB back = saved;
    back.fDtrControl = DTR_CONTROL_ENABLE;
    SetCommState(port, &back);
    if (owned) CloseHandle(port);
  }
  PortHold(const PortHold&) = delete;
  PortHold& operator=(const PortHold&) = delete;
};

// How many bytes the port has received and not yet given to a read; 0 when
// it cannot say.
DWORD BytesWaiting(HANDLE port) {
  COMSTAT status{};
  DWORD errors = 0;
  return ClearCommError(port, &errors, &status) ? status.cbInQue : 0;
}

void SetReadTimeouts(HANDLE port, DWORD interval, DWORD multiplier, DWORD constant) {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = interval;
  timeouts.ReadTotalTimeoutMultiplier = multiplier;
  timeouts.ReadTotalTimeoutConstant = constant;
  SetCommTimeouts(port, &timeouts);
}

// A port opened for overlapped I/O: nothing blocks, one write at a time is
// in flight.
class OverlappedSerialChannel final : public Channel {
 public:
  explicit OverlappedSerialChannel(HANDLE port, const DCB& saved, bool owned) : hold_(port, saved, owned) {
    event_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    write_.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // set: no write in flight
    read_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetReadTimeouts(port, MAXDWORD, 0, 0);  // a read returns at once with what is there
    SetCommMask(port, EV_RXCHAR | EV_RLSD | EV_CTS | EV_DSR | EV_RING | EV_ERR);
    DWORD bits = 0;
    has_lines_ = GetCommModemStatus(port, &bits) != 0;
    Arm();
  }
  ~OverlappedSerialChannel() override {
    FinishOutput();
    if (writing_ && !HangupRequested()) WaitForSingleObject(write_.hEvent, 2000);
    CancelIo(port());
    DWORD ignored = 0;
    if (waiting_) GetOverlappedResult(port(), &event_, &ignored, TRUE);
    if (reading_) GetOverlappedResult(port(), &read_, &ignored, TRUE);
    if (writing_) GetOverlappedResult(port(), &write_, &ignored, TRUE);
    CloseHandle(event_.hEvent);
    CloseHandle(write_.hEvent);
    CloseHandle(read_.hEvent);
  }

  bool HasModem() const override { return true; }
  void OnReady() override { Arm(); }
  // With a pending read in place of the port's events, a change of the
  // modem lines shows only when they are read.
  std::int64_t NextEventMs() const override {
    if (!by_read_ || !has_lines_) return Channel::NextEventMs();
    return std::min(Channel::NextEventMs(), NowMs() + kLinesPollMs);
  }

 protected:
  Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) override {
    got = 0;
    Arm();  // before the read: a byte that comes after it sets the event
    if (by_read_) return TakeRead(into, room, got);
    DWORD n = 0;
    if (!ReadNow(into, static_cast<DWORD>(std::min<std::size_t>(room, 1 << 16)), n)) return Io::Lost;
    got = n;
    return n > 0 ? Io::Some : Io::Nothing;
  }
  Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) override {
    put = 0;
    if (writing_) {
      DWORD n = 0;
      if (!GetOverlappedResult(port(), &write_, &n, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) return Io::Nothing;
        writing_ = false;
        return Io::Lost;
      }
      writing_ = false;
    }
    // Our own copy: the bytes must stay put while the write is in flight.
    out_.assign(reinterpret_cast<const char*>(from), std::min<std::size_t>(size, 4096));
    DWORD n = 0;
    if (!WriteFile(port(), out_.data(), static_cast<DWORD>(out_.size()), &n, &write_)) {
      if (GetLastError() != ERROR_IO_PENDING) return Io::Lost;
      writing_ = true;
    }
    put = out_.size();
    return Io::Some;
  }
  ModemLines ReadLines() override {
    DWORD bits = 0;
    if (!GetCommModemStatus(port(), &bits)) return {};  // no modem lines: always ready
    return LinesOf(bits);
  }
  void DriveLines(bool dtr, bool rts) override {
    EscapeCommFunction(port(), dtr ? SETDTR : CLRDTR);
    EscapeCommFunction(port(), rts ? SETRTS : CLRRTS);
  }
  WaitHandle InputHandle() const override {
    return reinterpret_cast<WaitHandle>(by_read_ ? read_.hEvent : event_.hEvent);
  }
  // Set while no write is in flight.
  WaitHandle OutputHandle() const override { return reinterpret_cast<WaitHandle>(write_.hEvent); }

 private:
  HANDLE port() const { return hold_.port; }

  // Keeps one WaitCommEvent pending, or, once the driver refused it, one
  // read of a byte.
  void Arm() {
    if (by_read_) {
      if (!reading_) ArmRead();
      return;
    }
    DWORD ignored = 0;
    if (waiting_ && !GetOverlappedResult(port(), &event_, &ignored, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return;
      return ReadInstead();  // failed where it had been taken
    }
    waiting_ = false;
    mask_ = 0;
    if (WaitCommEvent(port(), &mask_, &event_)) {
      SetEvent(event_.hEvent);  // happened already: the next wait looks at once
    } else if (GetLastError() == ERROR_IO_PENDING) {
      waiting_ = true;
    } else {
      ReadInstead();
    }
  }
  void ReadInstead() {
    waiting_ = false;
    by_read_ = true;
    SetCommMask(port(), 0);
    SetReadTimeouts(port(), 0, 0, 0);  // a read waits until it has all it asked for
    ArmRead();
  }
  void ArmRead() {
    read_.Offset = read_.OffsetHigh = 0;
    DWORD n = 0;
    reading_ = ReadFile(port(), &first_, 1, &n, &read_) || GetLastError() == ERROR_IO_PENDING;
    read_failed_ = !reading_;
    if (read_failed_) SetEvent(read_.hEvent);  // the next wait looks, and finds the line lost
  }
  // The pending read's byte, then the rest of what the port holds (a read
  // of exactly that much has it all at once), then the next byte's read.
  Io TakeRead(std::uint8_t* into, std::size_t room, std::size_t& got) {
    if (read_failed_) return Io::Lost;
    DWORD n = 0;
    if (!GetOverlappedResult(port(), &read_, &n, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return Io::Nothing;
      if (GetLastError() != ERROR_OPERATION_ABORTED) return Io::Lost;
      n = 0;
    }
    reading_ = false;
    if (n == 1) into[got++] = first_;
    const DWORD rest = static_cast<DWORD>(std::min<std::size_t>({room - got, BytesWaiting(port()), 1 << 16}));
    if (got > 0 && rest > 0) {
      if (!ReadNow(into + got, rest, n)) return Io::Lost;
      got += n;
    }
    ArmRead();
    if (read_failed_) return Io::Lost;
    return got > 0 ? Io::Some : Io::Nothing;
  }
  // A read that takes what is there now: should it still be pending, it is
  // cancelled and what it took is kept. False when the port failed.
  bool ReadNow(std::uint8_t* into, DWORD want, DWORD& n) {
    read_.Offset = read_.OffsetHigh = 0;
    n = 0;
    if (ReadFile(port(), into, want, &n, &read_)) return true;
    if (GetLastError() != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(read_.hEvent, 0) != WAIT_OBJECT_0) CancelIoEx(port(), &read_);
    return GetOverlappedResult(port(), &read_, &n, TRUE) || GetLastError() == ERROR_OPERATION_ABORTED;
  }

  PortHold hold_;
  OVERLAPPED event_{};
  OVERLAPPED write_{};
  OVERLAPPED read_{};
  DWORD mask_ = 0;
  std::uint8_t first_ = 0;  // the pending read's byte
  bool waiting_ = false;    // a WaitCommEvent is pending
  bool by_read_ = false;    // the driver refused WaitCommEvent: a read of a byte is kept pending
  bool reading_ = false;
  bool read_failed_ = false;
  bool writing_ = false;
  bool has_lines_ = false;  // the port reports its modem lines
  std::string out_;
};

// What the two threads of a port opened without overlapped I/O share with
// the door's thread.
struct BlockingPort {
  HANDLE port;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);   // bytes, a change of lines, or the end
  HANDLE room = CreateEventW(nullptr, TRUE, TRUE, nullptr);     // the output buffer takes more
  HANDLE written = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // nothing waits to be written
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  std::string in;
  std::size_t head = 0;
  std::string out;
  std::size_t chunk;       // a write's bytes: a tenth of a second of the line
  int drive = -1;          // DTR (1) and RTS (2) to set, -1: none
  DWORD bits = 0;          // the modem lines last read
  bool hasLines = false;   // the port reports them
  bool reading = false;    // the reader is in its read
  bool writeWanted = false;
  bool lost = false;
  bool stop = false;
  HANDLE reader = nullptr;

  BlockingPort(HANDLE p, DWORD baud) : port(p), chunk(std::clamp<std::size_t>(baud / 100, 16, 4096)) {
    hasLines = GetCommModemStatus(port, &bits) != 0;
  }
  ~BlockingPort() {
    CloseHandle(ready);
    CloseHandle(room);
    CloseHandle(written);
  }
  std::size_t Held() const { return in.size() - head; }
  // Under the lock: the lines as just read; a change wakes the door.
  void NoteLines(bool read, DWORD now) {
    if (!read || now == bits) return;
    bits = now;
    SetEvent(ready);
  }
  void Lose() {
    lost = true;
    SetEvent(ready);
    SetEvent(room);
    SetEvent(written);
  }
  // The writer's turn: the reader leaves its read and waits until the write
  // is done. A read the system will not cancel (wine, where the two run side
  // by side) is left to end on its own.
  void StopReading() {
    win32::Locked locked(lock);
    writeWanted = true;
    for (int tries = 0; reading && tries < 3; ++tries) {
      ReleaseSRWLockExclusive(&lock);
      const bool cancelled = CancelSynchronousIo(reader) != 0;
      AcquireSRWLockExclusive(&lock);
      if (cancelled) {
        while (reading) SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
        return;
      }
      // Not yet in its read, or a read that cannot be cancelled.
      ReleaseSRWLockExclusive(&lock);
      SwitchToThread();
      AcquireSRWLockExclusive(&lock);
    }
  }
};

DWORD WINAPI BlockingReads(void* parameter) {
  const std::unique_ptr<std::shared_ptr<BlockingPort>> own(static_cast<std::shared_ptr<BlockingPort>*>(parameter));
  BlockingPort& s = **own;
  char buffer[4096];
  for (;;) {
    {
      win32::Locked locked(s.lock);
      while (!s.stop && (s.writeWanted || s.Held() >= Channel::kInputLimit))
        SleepConditionVariableSRW(&s.changed, &s.lock, INFINITE, 0);
      if (s.stop) return 0;
    }
    // One byte, or what has come already: the read returns once it has a
    // byte, or after a second with none.
    const DWORD want = std::clamp<DWORD>(BytesWaiting(s.port), 1, sizeof buffer);
    {
      win32::Locked locked(s.lock);
      if (s.stop || s.writeWanted) continue;
      s.reading = true;
    }
    DWORD got = 0;
    const bool ok = ReadFile(s.port, buffer, want, &got, nullptr) != 0;
    const DWORD error = ok ? 0 : GetLastError();
    DWORD bits = 0;
    const bool lines = s.hasLines && GetCommModemStatus(s.port, &bits);
    win32::Locked locked(s.lock);
    s.reading = false;
    WakeAllConditionVariable(&s.changed);
    if (s.stop) return 0;
    if (!ok && error != ERROR_OPERATION_ABORTED) {
      s.Lose();
      return 0;
    }
    if (got > 0) {
      s.in.append(buffer, got);
      SetEvent(s.ready);
    }
    s.NoteLines(lines, bits);
  }
}

DWORD WINAPI BlockingWrites(void* parameter) {
  const std::unique_ptr<std::shared_ptr<BlockingPort>> own(static_cast<std::shared_ptr<BlockingPort>*>(parameter));
  BlockingPort& s = **own;
  std::string chunk;
  for (;;) {
    int drive = -1;
    {
      win32::Locked locked(s.lock);
      while (!s.stop && s.out.empty() && s.drive < 0) SleepConditionVariableSRW(&s.changed, &s.lock, INFINITE, 0);
      if (s.stop) return 0;
      const std::size_t n = std::min(s.out.size(), s.chunk);
      chunk.assign(s.out, 0, n);
      s.out.erase(0, n);
      drive = std::exchange(s.drive, -1);
      if (s.out.size() < Channel::kOutputLimit) SetEvent(s.room);
    }
    s.StopReading();
    if (drive >= 0) {
      EscapeCommFunction(s.port, (drive & 1) != 0 ? SETDTR : CLRDTR);
      EscapeCommFunction(s.port, (drive & 2) != 0 ? SETRTS : CLRRTS);
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < chunk.size();) {
      DWORD put = 0;
      ok = WriteFile(s.port, chunk.data() + done, static_cast<DWORD>(chunk.size() - done), &put, nullptr) && put > 0;
      done += put;
    }
    // A long burst keeps the reader out: the carrier is read between its chunks.
    DWORD bits = 0;
    const bool lines = s.hasLines && GetCommModemStatus(s.port, &bits);
    win32::Locked locked(s.lock);
    if (s.stop) return 0;
    if (!ok) {
      s.Lose();
      return 0;
    }
    s.NoteLines(lines, bits);
    if (s.out.empty() && s.drive < 0) {
      s.writeWanted = false;
      SetEvent(s.written);
      WakeAllConditionVariable(&s.changed);
    }
  }
}

// A port the BBS opened without overlapped I/O.
class BlockingSerialChannel final : public Channel {
 public:
  BlockingSerialChannel(HANDLE port, const DCB& saved, bool owned)
      : hold_(port, saved, owned), shared_(std::make_shared<BlockingPort>(port, saved.BaudRate)) {
    SetCommMask(port, 0);
    SetReadTimeouts(port, MAXDWORD, MAXDWORD, kReadWaitMs);  // a read returns at its first byte
    shared_->reader = reader_ = win32::StartThread(shared_, BlockingReads);
    writer_ = win32::StartThread(shared_, BlockingWrites);
    if (reader_ == nullptr || writer_ == nullptr) {
      win32::Locked locked(shared_->lock);
      shared_->Lose();
    }
  }
  ~BlockingSerialChannel() override {
    FinishOutput();
    if (!HangupRequested()) WaitForSingleObject(shared_->written, 2000);
    {
      win32::Locked locked(shared_->lock);
      shared_->stop = true;
      WakeAllConditionVariable(&shared_->changed);
    }
    // A read that cannot be cancelled ends within its second; the port's
    // settings go back only once both threads have left it.
    for (HANDLE thread : {reader_, writer_}) {
      if (thread == nullptr) continue;
      CancelSynchronousIo(thread);
      WaitForSingleObject(thread, kReadWaitMs + 500);
      CloseHandle(thread);
    }
  }

  bool HasModem() const override { return true; }

 protected:
  Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) override {
    BlockingPort& s = *shared_;
    win32::Locked locked(s.lock);
    got = std::min(room, s.Held());
    if (got > 0) {
      std::memcpy(into, s.in.data() + s.head, got);
      s.head += got;
      if (s.Held() == 0) {
        s.in.clear();
        s.head = 0;
      }
      WakeAllConditionVariable(&s.changed);
    }
    if (s.Held() == 0 && !s.lost) ResetEvent(s.ready);  // a change of lines is read after this wake
    if (got > 0) return Io::Some;
    return s.lost ? Io::Lost : Io::Nothing;
  }
  Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) override {
    BlockingPort& s = *shared_;
    win32::Locked locked(s.lock);
    put = 0;
    if (s.lost) return Io::Lost;
    if (s.out.size() >= kOutputLimit) return Io::Nothing;
    put = std::min(size, kOutputLimit - s.out.size());
    s.out.append(reinterpret_cast<const char*>(from), put);
    ResetEvent(s.written);
    if (s.out.size() >= kOutputLimit) ResetEvent(s.room);
    WakeAllConditionVariable(&s.changed);
    return Io::Some;
  }
  ModemLines ReadLines() override {
    win32::Locked locked(shared_->lock);
    return shared_->hasLines ? LinesOf(shared_->bits) : ModemLines{};  // no modem lines: always ready
  }
  void DriveLines(bool dtr, bool rts) override {
    win32::Locked locked(shared_->lock);
    shared_->drive = (dtr ? 1 : 0) | (rts ? 2 : 0);
    WakeAllConditionVariable(&shared_->changed);
  }
  WaitHandle InputHandle() const override { return reinterpret_cast<WaitHandle>(shared_->ready); }
  WaitHandle OutputHandle() const override { return reinterpret_cast<WaitHandle>(shared_->room); }

 private:
  PortHold hold_;
  std::shared_ptr<BlockingPort> shared_;
  HANDLE reader_ = nullptr;
  HANDLE writer_ = nullptr;
};

// Whether the port's handle was opened for overlapped I/O. A handle that
// cannot be asked counts as not: the threads serve it either way.
bool OpenedOverlapped(HANDLE port) {
  struct IoStatus {
    void* status;
    ULONG_PTR information;
  };
  using Query = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
  constexpr int kFileModeInformation = 16;
  constexpr ULONG kSynchronousIo = 0x10 | 0x20;  // FILE_SYNCHRONOUS_IO_ALERT, _NONALERT
  static const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  if (query == nullptr) return false;
  IoStatus status{};
  ULONG mode = 0;
  if (query(port, &status, &mode, sizeof mode, kFileModeInformation) < 0) return false;
  return (mode & kSynchronousIo) == 0;
}

// The port made raw for the visit; its state as it was comes back at the end.
std::unique_ptr<Channel> SerialOnPort(HANDLE port, const std::string& named, bool owned, std::string& problem) {
  DCB saved{};
  saved.DCBlength = sizeof saved;
  if (!GetCommState(port, &saved)) {
    problem = named + " is not a serial device";
    if (owned) CloseHandle(port);
    return nullptr;
  }
  DCB raw = saved;
  raw.fBinary = TRUE;
  raw.fOutX = raw.fInX = FALSE;        // no XON/XOFF: the game's bytes are all data
  raw.fErrorChar = raw.fNull = FALSE;  // nothing replaced or dropped
  raw.fAbortOnError = FALSE;
  raw.fDtrControl = DTR_CONTROL_ENABLE;  // driven by the UART's MCR from here
  if (raw.fRtsControl != RTS_CONTROL_HANDSHAKE) raw.fRtsControl = RTS_CONTROL_ENABLE;
  SetCommState(port, &raw);
  if (owned || OpenedOverlapped(port)) return std::make_unique<OverlappedSerialChannel>(port, saved, owned);
  return std::make_unique<BlockingSerialChannel>(port, saved, owned);
}

}  // namespace

// "COM1" to "COM256", or a device path as Windows names it (\\.\COM10).
std::unique_ptr<Channel> MakeSerialDeviceChannel(const std::string& path, std::string& problem) {
  const std::string device = path.rfind("\\\\.\\", 0) == 0 ? path : "\\\\.\\" + path;
  const std::wstring wide(device.begin(), device.end());
  HANDLE port = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    problem = "cannot open " + path + ": " + win32::ErrorText(GetLastError());
    return nullptr;
  }
  return SerialOnPort(port, path, true, problem);
}

namespace win32 {

std::unique_ptr<Channel> MakeInheritedSerialChannel(HANDLE port, std::string& problem) {
  const std::string named = "handle " + std::to_string(reinterpret_cast<std::uintptr_t>(port));
  return SerialOnPort(port, named, false, problem);
}

}  // namespace win32

}  // namespace host
