// host/win32/channel_serial.cpp: a real serial port (COMn) with a modem on
// it. The BBS set the speed and format; we only take software flow control
// and character replacement out of the way, and read and drive the real
// modem lines.
//
// The port is opened for overlapped I/O, so that nothing blocks: reads return
// at once with what the port holds (the time-outs say so), one write at a time
// is in flight, and a WaitCommEvent kept pending sets the event the waits
// watch when a byte arrives or DCD, CTS, DSR or RI changes (where the driver
// cannot, the port is looked at twice a second).
//
// A COM port by name (`COM1`, `\\.\COM10`) has its modem lines read with `GetCommModemStatus` and
// driven with `EscapeCommFunction`; an inherited COM port handle (`comhandle:N`, DOOR32.SYS comm
// type 1; a handle `GetCommState` refuses is refused naming it) is the same line, left open at the
// end, and when the BBS opened it without overlapped I/O (`NtQueryInformationFile`'s mode) looked
// at twice a second instead of through `WaitCommEvent`, which would block.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/line/channel.h"
#include "host/clock.h"
#include "host/win32/handles.h"

namespace host {
namespace {

class SerialDeviceChannel final : public Channel {
 public:
  SerialDeviceChannel(HANDLE port, const DCB& saved, bool owned, bool overlapped)
      : port_(port), saved_(saved), owned_(owned), overlapped_(overlapped) {
    event_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    write_.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // set: no write in flight
    read_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetCommMask(port_, EV_RXCHAR | EV_RLSD | EV_CTS | EV_DSR | EV_RING | EV_ERR);
    Arm();
  }
  ~SerialDeviceChannel() override {
    FinishOutput();
    if (writing_ && !HangupRequested()) WaitForSingleObject(write_.hEvent, 2000);
    CancelIo(port_);
    DWORD ignored = 0;
    if (waiting_) GetOverlappedResult(port_, &event_, &ignored, TRUE);
    if (writing_) GetOverlappedResult(port_, &write_, &ignored, TRUE);
    SetCommMask(port_, 0);
    // Back as the BBS left it, except that DTR stays as it is: our close
    // must not hang up the caller.
    DCB back = saved_;
    back.fDtrControl = DTR_CONTROL_ENABLE;
    SetCommState(port_, &back);
    CloseHandle(event_.hEvent);
    CloseHandle(write_.hEvent);
    CloseHandle(read_.hEvent);
    if (owned_) CloseHandle(port_);
  }

  bool HasModem() const override { return true; }
  void OnReady() override { Arm(); }
  // A port whose driver cannot report its events (WaitCommEvent refused) is
  // looked at twice a second instead, as a POSIX serial device is.
  std::int64_t NextEventMs() const override {
    return waiting_ ? Channel::NextEventMs() : std::min(Channel::NextEventMs(), NowMs() + 500);
  }

 protected:
  Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) override {
    got = 0;
    Arm();  // before the read: a byte that comes after it sets the event
    // The time-outs make the read return at once with what the port holds;
    // should it still be pending, it is cancelled and what it took is kept.
    read_.Offset = read_.OffsetHigh = 0;
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(room, 1 << 16));
    if (!ReadFile(port_, into, want, &n, &read_)) {
      if (GetLastError() != ERROR_IO_PENDING) return Io::Lost;
      if (WaitForSingleObject(read_.hEvent, 0) != WAIT_OBJECT_0) CancelIoEx(port_, &read_);
      if (!GetOverlappedResult(port_, &read_, &n, TRUE) && GetLastError() != ERROR_OPERATION_ABORTED) return Io::Lost;
    }
    got = n;
    return n > 0 ? Io::Some : Io::Nothing;
  }
  Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) override {
    put = 0;
    if (writing_) {
      DWORD n = 0;
      if (!GetOverlappedResult(port_, &write_, &n, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) return Io::Nothing;
        writing_ = false;
        return Io::Lost;
      }
      writing_ = false;
    }
    // Our own copy: the bytes must stay put while the write is in flight.
    out_.assign(reinterpret_cast<const char*>(from), std::min<std::size_t>(size, 4096));
    DWORD n = 0;
    if (!WriteFile(port_, out_.data(), static_cast<DWORD>(out_.size()), &n, &write_)) {
      if (GetLastError() != ERROR_IO_PENDING) return Io::Lost;
      writing_ = true;
    }
    put = out_.size();
    return Io::Some;
  }
  ModemLines ReadLines() override {
    DWORD bits = 0;
    if (!GetCommModemStatus(port_, &bits)) return {};  // no modem lines: always ready
    return {(bits & MS_RLSD_ON) != 0, (bits & MS_CTS_ON) != 0, (bits & MS_DSR_ON) != 0, (bits & MS_RING_ON) != 0};
  }
  void DriveLines(bool dtr, bool rts) override {
    EscapeCommFunction(port_, dtr ? SETDTR : CLRDTR);
    EscapeCommFunction(port_, rts ? SETRTS : CLRRTS);
  }
  WaitHandle InputHandle() const override { return reinterpret_cast<WaitHandle>(event_.hEvent); }
  // Set while no write is in flight.
  WaitHandle OutputHandle() const override { return reinterpret_cast<WaitHandle>(write_.hEvent); }

 private:
  // Keeps one WaitCommEvent pending; its event is set when it completes. On
  // a port opened without overlapped I/O it would block until the next
  // event: such a port is looked at twice a second instead.
  void Arm() {
    if (!overlapped_) return;
    DWORD ignored = 0;
    if (waiting_ && !GetOverlappedResult(port_, &event_, &ignored, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return;
    }
    waiting_ = false;
    mask_ = 0;
    if (WaitCommEvent(port_, &mask_, &event_)) {
      SetEvent(event_.hEvent);  // happened already: the next wait looks at once
    } else if (GetLastError() == ERROR_IO_PENDING) {
      waiting_ = true;
    }
  }

  HANDLE port_;
  DCB saved_;
  OVERLAPPED event_{};
  OVERLAPPED write_{};
  OVERLAPPED read_{};
  DWORD mask_ = 0;
  bool waiting_ = false;
  bool writing_ = false;
  bool owned_;       // opened here, so closed here; an inherited port stays the BBS's
  bool overlapped_;  // reads, writes and WaitCommEvent return at once
  std::string out_;
};

// Whether the port's handle was opened for overlapped I/O. A handle that
// cannot be asked counts as not: it is then only slower to wake.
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
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;  // a read returns at once with what is there
  SetCommTimeouts(port, &timeouts);
  return std::make_unique<SerialDeviceChannel>(port, saved, owned, owned || OpenedOverlapped(port));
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
