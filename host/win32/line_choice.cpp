// host/win32/line_choice.cpp: the lines of Windows: standard input and
// output, an inherited socket (its handle's value, as DOOR32.SYS gives it),
// an inherited COM port handle, or a COM port by name.
//
// BBSDEV.DRP's `winserial` is an inherited COM handle (`LineOfBbsDevComm`). DOOR32.SYS line 1 says
// what the inherited handle is (`LineOfDoor32Handle`: 2 a socket, 1 a COM port; -1 or 0 stdio),
// checked when the line is opened.
#include <winsock2.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/line/channel.h"
#include "host/line/line_choice.h"
#include "host/system.h"
#include "host/win32/handles.h"

namespace host {

namespace {

// Handles are 32-bit values, in a 64-bit process too.
constexpr long long kHighestHandle = 0xFFFFFFFFLL;

using Kind = LineChoice::Kind;

const char* PrefixOf(Kind kind) { return kind == Kind::Socket ? "socket:" : "comhandle:"; }

// A socket or COM port handle whose value, as written, is no handle: the
// open refuses it naming the text.
LineChoice NoHandle(Kind kind, const std::string& written) {
  LineChoice line = LineChoice::Of(kind);
  line.written = written;
  line.problem = "'" + written + "' names no handle";
  return line;
}

}  // namespace

LineChoice LineOfSetting(const std::string& text) {
  if (text.empty()) return {};
  const bool socket = text.starts_with("socket:");
  if (socket || text.starts_with("comhandle:")) {
    const Kind kind = socket ? Kind::Socket : Kind::ComHandle;
    const std::string number = text.substr(text.find(':') + 1);
    char* end = nullptr;
    const long long handle = std::strtoll(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || handle < 0 || handle > kHighestHandle) return NoHandle(kind, text);
    LineChoice line = LineChoice::Of(kind, static_cast<std::intptr_t>(handle));
    line.written = text;
    return line;
  }
  LineChoice line = text == "stdio" ? LineChoice::Stdio() : LineChoice::SerialDevice(text);
  line.written = text;
  return line;
}

// The BBS tells what the handle is: a telnet socket or a COM port, each
// checked when the line is opened, so that a handle that is neither ends the
// visit with its number named rather than leaving the caller unanswered.
LineChoice LineOfDoor32Handle(double comm_type, double handle) {
  if (handle > 0 && (comm_type == 1 || comm_type == 2)) {
    const Kind kind = comm_type == 2 ? Kind::Socket : Kind::ComHandle;
    if (handle == std::trunc(handle) && handle <= kHighestHandle)
      return LineChoice::Of(kind, static_cast<std::intptr_t>(handle));
    char text[64];
    std::snprintf(text, sizeof text, handle == std::trunc(handle) && handle < 1e16 ? "%.0f" : "%g", handle);
    return NoHandle(kind, PrefixOf(kind) + std::string(text));
  }
  if (handle >= 3 && handle <= std::numeric_limits<int>::max() && handle == std::trunc(handle) &&
      IsOpenSocket(static_cast<int>(handle)))
    return LineChoice::Socket(static_cast<int>(handle));
  return LineChoice::Stdio();
}

BbsDevLineChoice LineOfBbsDevComm(const std::string& comm_type, const std::string& number) {
  BbsDevLineChoice choice;
  if (comm_type == "stdio") {
    choice.line = LineChoice::Stdio();
  } else if (comm_type == "socket" || comm_type == "winserial") {
    if (number.empty() || number.size() > 10 || std::stoll(number) > kHighestHandle) {
      choice.problem = "handle " + number + " is out of range";
      choice.numberWrong = true;
    } else {
      choice.line = LineChoice::Of(comm_type == "socket" ? Kind::Socket : Kind::ComHandle,
                                   static_cast<std::intptr_t>(std::stoll(number)));
    }
  } else if (comm_type == "serial") {
    choice.problem = "serial is a POSIX descriptor; on Windows a COM port is handed over as winserial, a handle";
  } else {
    choice.problem = comm_type + " is not a line this system can take (stdio, socket or winserial)";
  }
  return choice;
}

LineChoice SerialDeviceOfPort(int port_number) { return LineChoice::SerialDevice("COM" + std::to_string(port_number)); }

// A socket or a pipe: what a BBS that runs its doors on standard input and
// output hands over. A console is the sysop's, a file is no caller.
bool StandardInputIsSocketOrPty() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return false;
  return GetFileType(in) == FILE_TYPE_PIPE;  // sockets are pipes to GetFileType
}

bool StandardInputIsLine(const LineChoice& line) {
  return line.kind == Kind::Socket && GetStdHandle(STD_INPUT_HANDLE) == reinterpret_cast<HANDLE>(line.handle);
}

// A handle is looked at without being used: its kind alone.
InheritedLineLook LookAtInheritedLine(const LineChoice& line) {
  using Found = InheritedLineLook::Found;
  if (!line.problem.empty() || (line.kind != Kind::Socket && line.kind != Kind::ComHandle)) return {};
  const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(line.handle));
  if (line.kind == Kind::Socket && win32::IsSocket(static_cast<WaitHandle>(line.handle)))
    return {Found::AsNamed, "a socket"};
  DWORD flags = 0;
  if (line.handle <= 0 || !GetHandleInformation(handle, &flags)) return {Found::Missing, ""};
  DCB state{};
  state.DCBlength = sizeof state;
  if (GetCommState(handle, &state))
    return {line.kind == Kind::ComHandle ? Found::AsNamed : Found::Other, "a COM port"};
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: return {Found::Other, "a file"};
    case FILE_TYPE_PIPE: return {Found::Other, line.kind == Kind::Socket ? "a pipe" : "a pipe or socket"};
    case FILE_TYPE_CHAR: return {Found::Other, "a character device such as a console"};
    default: return {Found::Other, "a handle of another kind (an event, a process, ...)"};
  }
}

std::unique_ptr<Channel> OpenChannel(const LineChoice& line, std::string& problem) {
  if (!line.problem.empty()) {
    problem = line.problem;
    return nullptr;
  }
  switch (line.kind) {
    case Kind::Stdio:
      return MakeStdioChannel(reinterpret_cast<WaitHandle>(GetStdHandle(STD_INPUT_HANDLE)),
                              reinterpret_cast<WaitHandle>(GetStdHandle(STD_OUTPUT_HANDLE)));
    case Kind::Socket: return MakeTelnetChannel(static_cast<WaitHandle>(line.handle), problem);
    case Kind::Rlogin: return MakeRloginChannel(static_cast<WaitHandle>(line.handle), problem);
    case Kind::ComHandle:
      return win32::MakeInheritedSerialChannel(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(line.handle)),
                                               problem);
    case Kind::SerialDevice: return MakeSerialDeviceChannel(line.path, problem);
    case Kind::None: break;
  }
  problem = "no line named";
  return nullptr;
}

}  // namespace host
