// host/win32/channel_stdio.cpp: the caller on standard input and output: a
// pipe or file (read and written on threads of their own, see handles.h), a
// socket, or a console, which then behaves as a terminal that speaks ANSI in
// CP437, as a caller's PC terminal does: its glyphs show whatever the
// charset question finds, since the console answers it as a CP437 terminal.
//
// A pipe or file is read and written by a thread of its own each behind an event, bounded as the
// line's buffers are. A console is never given an escape sequence cut in two (`UncutLength`,
// channel.h: a console parses each write on its own and wine's drops a cut sequence), the start of
// one waiting for its end.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "host/line/channel.h"
#include "host/line/cp437.h"
#include "host/report.h"
#include "host/win32/handles.h"

namespace host {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// A console's mode and code page switched for the visit and given back as
// they were.
class ConsoleModes {
 public:
  ConsoleModes(HANDLE in, HANDLE out) : in_(in), out_(out) {
    if (in_ != nullptr && GetConsoleMode(in_, &in_mode_)) {
      // Keys as a terminal sends them (escape sequences for the cursor
      // keys); no echo, no line editing, Ctrl-C is a key.
      SetConsoleMode(in_, ENABLE_VIRTUAL_TERMINAL_INPUT);
      in_set_ = true;
      in_cp_ = GetConsoleCP();
      SetConsoleCP(437);
    }
    if (out_ != nullptr && GetConsoleMode(out_, &out_mode_)) {
      SetConsoleMode(out_, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                               DISABLE_NEWLINE_AUTO_RETURN);
      out_set_ = true;
      out_cp_ = GetConsoleOutputCP();
      SetConsoleOutputCP(437);
    }
  }
  ~ConsoleModes() {
    if (in_set_) {
      SetConsoleMode(in_, in_mode_);
      SetConsoleCP(in_cp_);
    }
    if (out_set_) {
      SetConsoleMode(out_, out_mode_);
      SetConsoleOutputCP(out_cp_);
    }
  }
  ConsoleModes(const ConsoleModes&) = delete;
  ConsoleModes& operator=(const ConsoleModes&) = delete;

 private:
  HANDLE in_, out_;
  DWORD in_mode_ = 0, out_mode_ = 0;
  UINT in_cp_ = 0, out_cp_ = 0;
  bool in_set_ = false, out_set_ = false;
};

// The characters typed on a console, as CP437 bytes (a character CP437 lacks
// is dropped, as from a UTF-8 caller); other input records
// (focus, mouse, size) are taken and dropped, so the handle stays unset
// while nothing is typed.
Channel::Io ReadConsoleKeys(HANDLE in, std::uint8_t* into, std::size_t room, std::size_t& got) {
  got = 0;
  INPUT_RECORD records[64];
  while (got == 0) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(in, &waiting)) return Channel::Io::Lost;
    if (waiting == 0) return Channel::Io::Nothing;
    const DWORD most = static_cast<DWORD>(std::min<std::size_t>({waiting, 64, room}));
    if (most == 0) return Channel::Io::Nothing;
    DWORD read = 0;
    if (!ReadConsoleInputW(in, records, most, &read)) return Channel::Io::Lost;
    std::string bytes;
    for (DWORD i = 0; i < read; ++i) {
      const auto& r = records[i];
      if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;
      const char16_t c = static_cast<char16_t>(r.Event.KeyEvent.uChar.UnicodeChar);
      if (c == 0) continue;
      if (c >= 0xD800 && c <= 0xDFFF) continue;  // beyond CP437 in any case
      const char32_t code = c;
      const std::uint8_t b = code < 0x80 ? static_cast<std::uint8_t>(code) : UnicodeToCp437(code);
      if (code >= 0x80 && b == '?') continue;
      for (WORD n = 0; n < std::max<WORD>(r.Event.KeyEvent.wRepeatCount, 1) && bytes.size() < room; ++n)
        bytes += static_cast<char>(b);
    }
    std::memcpy(into, bytes.data(), bytes.size());
    got = bytes.size();
  }
  return Channel::Io::Some;
}

class StdioChannel final : public Channel {
 public:
  StdioChannel(HANDLE in, HANDLE out) : Channel({.speaksTelnet = false, .foldsEnter = true}), in_(in), out_(out) {
    in_console_ = IsConsole(in);
    out_console_ = IsConsole(out);
    in_socket_ = win32::IsSocket(reinterpret_cast<WaitHandle>(in));
    out_socket_ = win32::IsSocket(reinterpret_cast<WaitHandle>(out));
    modes_ = std::make_unique<ConsoleModes>(in_console_ ? in : nullptr, out_console_ ? out : nullptr);
    if (in_socket_) {
      socket_event_ = WSACreateEvent();
      WSAEventSelect(static_cast<SOCKET>(reinterpret_cast<WaitHandle>(in)), socket_event_, FD_READ | FD_CLOSE);
    } else if (!in_console_) {
      reader_ = std::make_unique<win32::HandleReader>(in);
    }
    if (!out_console_ && !out_socket_) writer_ = std::make_unique<win32::HandleWriter>(out);
  }
  ~StdioChannel() override {
    FinishOutput();
    if (writer_ && !HangupRequested()) writer_->WaitWritten(2000);
    writer_.reset();
    reader_.reset();
    if (socket_event_ != WSA_INVALID_EVENT) {
      const auto s = static_cast<SOCKET>(reinterpret_cast<WaitHandle>(in_));
      WSAEventSelect(s, nullptr, 0);
      u_long blocking = 0;
      ioctlsocket(s, FIONBIO, &blocking);
      WSACloseEvent(socket_event_);
    }
    modes_.reset();
  }

 protected:
  Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) override {
    got = 0;
    if (in_console_) return ReadConsoleKeys(in_, into, room, got);
    if (reader_) return reader_->Take(into, room, got);
    WSAResetEvent(socket_event_);  // set again by any data still there
    const int r = recv(static_cast<SOCKET>(reinterpret_cast<WaitHandle>(in_)), reinterpret_cast<char*>(into),
                       static_cast<int>(std::min<std::size_t>(room, 1 << 20)), 0);
    if (r > 0) {
      got = static_cast<std::size_t>(r);
      return Io::Some;
    }
    return r < 0 && WSAGetLastError() == WSAEWOULDBLOCK ? Io::Nothing : Io::Lost;
  }
  Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) override {
    put = 0;
    if (writer_) return writer_->Give(from, size, put);
    if (out_socket_) {
      const int r = send(static_cast<SOCKET>(reinterpret_cast<WaitHandle>(out_)), reinterpret_cast<const char*>(from),
                         static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
      if (r >= 0) put = static_cast<std::size_t>(r);
      if (r > 0) return Io::Some;
      return r == 0 || WSAGetLastError() == WSAEWOULDBLOCK ? Io::Nothing : Io::Lost;
    }
    // A console takes everything at once, but parses each write on its own:
    // a sequence cut in two would be lost, so its start waits for its end
    // (unless it is all there is).
    const std::size_t most = std::min<std::size_t>(size, 1 << 20);
    std::size_t whole = UncutLength(std::string_view(reinterpret_cast<const char*>(from), most));
    if (whole == 0) whole = most;
    DWORD written = 0;
    if (!WriteFile(out_, from, static_cast<DWORD>(whole), &written, nullptr)) return Io::Lost;
    put = written;
    return written > 0 ? Io::Some : Io::Nothing;
  }
  WaitHandle InputHandle() const override {
    if (in_console_) return reinterpret_cast<WaitHandle>(in_);
    if (reader_) return reinterpret_cast<WaitHandle>(reader_->ready());
    return reinterpret_cast<WaitHandle>(socket_event_);
  }
  WaitHandle OutputHandle() const override {
    if (writer_) return reinterpret_cast<WaitHandle>(writer_->room());
    if (out_socket_) return reinterpret_cast<WaitHandle>(out_);
    return kNoHandle;  // a console never holds output back
  }

 private:
  HANDLE in_, out_;
  bool in_console_ = false, out_console_ = false, in_socket_ = false, out_socket_ = false;
  std::unique_ptr<ConsoleModes> modes_;
  std::unique_ptr<win32::HandleReader> reader_;
  std::unique_ptr<win32::HandleWriter> writer_;
  WSAEVENT socket_event_ = WSA_INVALID_EVENT;
};

}  // namespace

std::unique_ptr<Channel> MakeStdioChannel(WaitHandle in, WaitHandle out) {
  const auto in_handle = reinterpret_cast<HANDLE>(in);
  const auto out_handle = reinterpret_cast<HANDLE>(out);
  // Standard error may be the same line: reports for the sysop stay off it.
  if (in_handle == GetStdHandle(STD_INPUT_HANDLE) || out_handle == GetStdHandle(STD_OUTPUT_HANDLE))
    MarkStandardStreamsAsCaller();
  return std::make_unique<StdioChannel>(in_handle, out_handle);
}

}  // namespace host
