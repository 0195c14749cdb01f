// host/posix/line_choice.cpp: the lines of a POSIX system: standard input
// and output, a telnet socket's descriptor, a serial device by its path.
//
// BBSDEV.DRP's `serial` is an inherited descriptor, reopened through `/dev/fd/N`
// (`LineOfBbsDevComm`). DOOR32.SYS's handle is taken alone (`LineOfDoor32Handle`): an open socket,
// else stdio, as Linux packages write line 1 loosely.
#include "host/line/line_choice.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "host/line/channel.h"
#include "host/system.h"

namespace host {

namespace {

// The line takes descriptors below 65536.
constexpr long kHighestDescriptor = 65535;

}  // namespace

// Maps a setting to a line: "stdio"; "socket:N", where N is a decimal descriptor from 0 to 65535;
// or any other non-empty text, taken as a serial device path. Empty text leaves a default
// LineChoice. For example, "socket:7" gives handle 7, while "socket:7x" and "socket:" both carry a
// problem.
LineChoice LineOfSetting(const std::string& text) {
  LineChoice line;
  if (text == "stdio") {
    line = LineChoice::Stdio();
  } else if (text.starts_with("socket:")) {
    const std::string number = text.substr(7);
    char* end = nullptr;
    // strtol stops at the first non-digit, so checking that end reached the terminator rejects
    // trailing text such as "12a".
    const long fd = std::strtol(number.c_str(), &end, 10);
    // The kind is set before the number is checked, so a bad number still reads as a socket line
    // that carries a problem.
    line.kind = LineChoice::Kind::Socket;
    if (number.empty() || *end != '\0' || fd < 0 || fd > kHighestDescriptor)
      line.problem = "'" + text + "' names no descriptor";
    else
      line.handle = fd;
  } else if (!text.empty()) {
    line = LineChoice::SerialDevice(text);
  }
  // The setting's text is kept on every path, including the empty and failing ones.
  line.written = text;
  return line;
}

// The comm type is ignored. The handle becomes a socket only if it is a whole number from 3 up to
// INT_MAX and IsOpenSocket accepts it. For example, an open 5.0 gives Socket(5), while 5.5, 1 or a
// closed descriptor give stdio.
LineChoice LineOfDoor32Handle(double /*comm_type*/, double handle) {
  // The range and whole-number tests come before the casts, since converting an out-of-range
  // double to int is undefined.
  if (handle >= 3 && handle <= std::numeric_limits<int>::max() && handle == std::trunc(handle) &&
      IsOpenSocket(static_cast<int>(handle)))
    return LineChoice::Socket(static_cast<int>(handle));
  return LineChoice::Stdio();
}

BbsDevLineChoice LineOfBbsDevComm(const std::string& comm_type, const std::string& number) {
  BbsDevLineChoice choice;
  if (comm_type == "stdio") {
    choice.line = LineChoice::Stdio();
  } else if (comm_type == "socket" || comm_type == "serial") {
    // Capping the length at five digits keeps stol's value small. A five-digit number above the
    // limit, such as "70000", is then rejected by the comparison.
    if (number.empty() || number.size() > 5 || std::stol(number) > kHighestDescriptor) {
      choice.problem = "descriptor " + number + " is out of range";
      // numberWrong marks the fault as lying in the number rather than in the comm type.
      choice.numberWrong = true;
    } else if (comm_type == "socket") {
      choice.line = LineChoice::Socket(std::stol(number));
    } else {
      // LookAtInheritedLine later parses the descriptor back out of this /dev/fd/ path.
      choice.line = LineChoice::SerialDevice("/dev/fd/" + number);
    }
  } else if (comm_type == "winserial") {
    choice.problem = "winserial is a Windows COM port handle; here a serial line is handed over as serial, a descriptor";
  } else {
    choice.problem = comm_type + " is not a line this system can take (stdio, socket or serial)";
  }
  return choice;
}

// Ports count from 1 and ttyS devices from 0, so port 1 gives /dev/ttyS0 and port 4 gives
// /dev/ttyS3.
LineChoice SerialDeviceOfPort(int port_number) {
  return LineChoice::SerialDevice("/dev/ttyS" + std::to_string(port_number - 1));
}

// A failed fstat, a pipe, a regular file or a terminal that is not a pseudo-terminal all give
// false.
bool StandardInputIsSocketOrPty() {
  struct stat st {};
  if (fstat(STDIN_FILENO, &st) != 0) return false;
  if (S_ISSOCK(st.st_mode)) return true;
  if (!S_ISCHR(st.st_mode) || !isatty(STDIN_FILENO)) return false;
  // Pseudo-terminal slaves: the Unix 98 majors 136 to 143, and the old BSD 3.
  const unsigned int kind = major(st.st_rdev);
  return (kind >= 136 && kind <= 143) || kind == 3;
}

// Comparing device and inode numbers detects stdin being the line's own socket even under another
// descriptor number. A non-socket line or a failed fstat gives false.
bool StandardInputIsLine(const LineChoice& line) {
  if (line.kind != LineChoice::Kind::Socket) return false;
  struct stat in {}, other {};
  return fstat(STDIN_FILENO, &in) == 0 && fstat(static_cast<int>(line.handle), &other) == 0 &&
         in.st_dev == other.st_dev && in.st_ino == other.st_ino;
}

// A socket's descriptor, or the serial descriptor a BBSDEV.DRP hands over
// (opened again through /dev/fd/N).
InheritedLineLook LookAtInheritedLine(const LineChoice& line) {
  using Found = InheritedLineLook::Found;
  constexpr std::string_view kDescriptorPath = "/dev/fd/";
  long fd = -1;
  // A line with a problem, or one with no descriptor to inspect, yields a default-constructed
  // look.
  if (!line.problem.empty()) return {};
  if (line.kind == LineChoice::Kind::Socket) fd = static_cast<long>(line.handle);
  else if (line.kind == LineChoice::Kind::SerialDevice && line.path.starts_with(kDescriptorPath))
    fd = std::strtol(line.path.c_str() + kDescriptorPath.size(), nullptr, 10);
  else return {};
  struct stat st {};
  // Missing covers a number beyond int range and a descriptor that fstat cannot see.
  if (fd < 0 || fd > std::numeric_limits<int>::max() || fstat(static_cast<int>(fd), &st) != 0)
    return {Found::Missing, ""};
  const bool socket = line.kind == LineChoice::Kind::Socket;
  // A socket line must be a socket by fstat, while a serial descriptor only has to pass isatty.
  if (socket ? S_ISSOCK(st.st_mode) : isatty(static_cast<int>(fd)) != 0)
    return {Found::AsNamed, socket ? "a socket" : "a serial device"};
  // Otherwise the look reports what the descriptor really is, so a serial descriptor that is a
  // socket shows as "a socket".
  return {Found::Other, S_ISREG(st.st_mode)    ? "a file"
                        : S_ISFIFO(st.st_mode) ? "a pipe"
                        : S_ISSOCK(st.st_mode) ? "a socket"
                        : S_ISCHR(st.st_mode)  ? "a character device"
                        : S_ISDIR(st.st_mode)  ? "a directory"
                                               : "of another kind"};
}

// On failure this returns nullptr with problem set, either copied from the choice or filled in by
// the channel maker. A choice's own problem stops it before its kind is looked at.
std::unique_ptr<Channel> OpenChannel(const LineChoice& line, std::string& problem) {
  if (!line.problem.empty()) {
    problem = line.problem;
    return nullptr;
  }
  switch (line.kind) {
    case LineChoice::Kind::Stdio: return MakeStdioChannel(STDIN_FILENO, STDOUT_FILENO);
    case LineChoice::Kind::Socket: return MakeTelnetChannel(line.handle, problem);
    case LineChoice::Kind::Rlogin: return MakeRloginChannel(line.handle, problem);
    case LineChoice::Kind::SerialDevice: return MakeSerialDeviceChannel(line.path, problem);
    case LineChoice::Kind::ComHandle: problem = "a COM port handle is a Windows line"; return nullptr;
    // None, and any unlisted kind, fall through to the "no line named" result.
    case LineChoice::Kind::None: break;
  }
  problem = "no line named";
  return nullptr;
}

}  // namespace host
