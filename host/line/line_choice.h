// host/line/line_choice.h: which line the caller is on, as a value the door
// hands to host/: chosen once (the sysop's setting, the drop file, standard
// input, the port's device) and opened once. Only people get its text
// (LineText): the log, jackpotr --check, jpwatch's list.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace host {

class Channel;
struct LineSettings;

struct LineChoice {
  enum class Kind {
    None,          // no line named
    Stdio,         // the caller on standard input and output
    Socket,        // a connected telnet socket: handle (a descriptor; a SOCKET on Windows)
    SerialDevice,  // a serial device by its name: path
    ComHandle,     // Windows: an inherited COM port handle, left open at the end
    Rlogin,        // a door server's caller on a connected socket, the rlogin hello past: handle
  };
  Kind kind = Kind::None;
  std::intptr_t handle = -1;  // Socket, ComHandle
  std::string path;           // SerialDevice
  // The text it was written as, where a person wrote it (JACKPOTR_COMn,
  // JACKPOTR_CHANNEL) or its number could not be read: people are shown
  // that. Empty for a line the door chose itself.
  std::string written;
  // Why no line can be had from it: a number no descriptor or handle can
  // be. The open refuses it with this.
  std::string problem;

  static LineChoice Stdio() { return Of(Kind::Stdio); }
  static LineChoice Socket(std::intptr_t handle) { return Of(Kind::Socket, handle); }
  static LineChoice SerialDevice(std::string path) { return Of(Kind::SerialDevice, -1, std::move(path)); }
  static LineChoice ComHandle(std::intptr_t handle) { return Of(Kind::ComHandle, handle); }
  static LineChoice Rlogin(std::intptr_t handle) { return Of(Kind::Rlogin, handle); }
  static LineChoice Of(Kind kind, std::intptr_t handle = -1, std::string path = {}) {
    LineChoice line;
    line.kind = kind;
    line.handle = handle;
    line.path = std::move(path);
    return line;
  }
  // The same line, however it is shown.
  bool operator==(const LineChoice& other) const {
    return kind == other.kind && handle == other.handle && path == other.path && problem == other.problem;
  }
};

// The text people are shown of a line: as written where a person wrote it,
// else "stdio", "socket:N", "comhandle:N", "rlogin:N" or the device's name
// ("" for none). Brief, for jpwatch's narrow Line column, a socket is
// "socket" (or "rlogin") alone: its number tells the sysop nothing.
enum class LineDetail { Full, Brief };
std::string LineText(const LineChoice& line, LineDetail detail = LineDetail::Full);

// A line as a person writes it: "stdio" is the caller on standard input and
// output, "socket:N" a connected telnet socket on descriptor N (on Windows
// the socket's handle), on Windows "comhandle:N" an inherited COM port
// handle; anything else is the name of a serial device, and an empty text
// names none. A socket or handle whose number no descriptor or handle can be
// keeps the problem that says so.
LineChoice LineOfSetting(const std::string& text);

// The sysop's line for COM port port_number (1 to 4): JACKPOTR_COMn, else
// JACKPOTR_CHANNEL (host/settings.h); none when neither is set.
struct SysopsLine {
  LineChoice line;
  std::string variable;  // the setting it came from
};
std::optional<SysopsLine> SysopsLineForPort(const LineSettings& settings, int port_number);

// The line a visit on COM port port_number (1 to 4) uses. The sysop's
// setting wins (SysopsLineForPort). Then the line the drop file names itself
// (a DOOR32.SYS's socket or stdio, a BBSDEV.DRP's line); then, when standard
// input is a socket or a pseudo-terminal (stdin_is_caller), stdio, as BBS
// packages of today run a door whose drop file says COM1; else the port's
// serial device.
LineChoice LineForPort(const LineSettings& settings, int port_number, const LineChoice& drop_file_line = {},
                       bool stdin_is_caller = false);

// The line a DOOR32.SYS names, from its line 1 (comm_type: 0 local, 1
// serial, 2 telnet) and line 2 (the handle), each read as a number. On POSIX
// the handle alone decides, as BBS packages there disagree on line 1 (0 or 2,
// with -1 or a number of their own): an open socket is that socket, anything
// else stdio. On Windows the door inherits the handle and line 1 says what
// it is: telnet a socket, serial a COM port handle (left open at the end); a
// handle of -1 or 0, or any other type, is read as on POSIX. A handle that is
// not what line 1 says fails when the line is opened, naming the handle.
LineChoice LineOfDoor32Handle(double comm_type, double handle);

// The line a BBSDEV.DRP names by its communications type and its number
// (checked to be a plain decimal). "stdio" is standard input and output;
// "socket" an inherited connected socket; on POSIX "serial" an inherited
// descriptor of a serial device (opened again through /dev/fd/N, so the
// BBS's own stays as it is); on Windows "winserial" an inherited COM port
// handle. A type this system cannot take, or a number no such line can have
// (numberWrong), names no line and says why.
struct BbsDevLineChoice {
  LineChoice line;
  std::string problem;
  bool numberWrong = false;
};
BbsDevLineChoice LineOfBbsDevComm(const std::string& comm_type, const std::string& number);

// The serial device of COM port port_number: /dev/ttyS(n-1), on Windows COMn.
LineChoice SerialDeviceOfPort(int port_number);

// Whether standard input is a socket or a pseudo-terminal (not a serial
// device, a console or a file); on Windows a socket or a pipe.
bool StandardInputIsSocketOrPty();
// Whether standard input is that very line (a socket handed over there too).
bool StandardInputIsLine(const LineChoice& line);

// What a dry run finds, in its own process, of a line the door inherits (a
// socket, a COM port handle, a serial descriptor). The BBS hands it only to
// the door it starts: a check run from a command prompt finds nothing by that
// number, or by chance a handle of its own.
struct InheritedLineLook {
  enum class Found {
    NotInherited,  // the line is no inherited handle: nothing to look at
    Missing,       // nothing open by that number here
    AsNamed,       // what the line says: a socket, a COM port, a serial device
    Other,         // something else, which `what` names ("a file", "a pipe", ...)
  };
  Found found = Found::NotInherited;
  std::string what;
};
InheritedLineLook LookAtInheritedLine(const LineChoice& line);

// Opens the line. A terminal on standard input or output is switched to raw
// 8-bit mode for the channel's life; a socket stays open after; a serial
// device's speed and format stay and DTR is not dropped at the end. nullptr,
// with problem set, when it cannot be had.
std::unique_ptr<Channel> OpenChannel(const LineChoice& line, std::string& problem);

}  // namespace host
